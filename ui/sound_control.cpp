/*
 * Starts and stops playing the score from menu commands and keeps the highlight in step with the
 * sound. A play turns the score into a melody, makes the synthesiser, the audio device and the
 * playback where they are not there yet, and starts a timer whose ticks poll the playback and tell
 * the window which element sounds. The synthesiser can be loaded ahead on a worker thread; its
 * future is emptied before the result is used. Tempo, instrument and soundfont commands stop the
 * sound, change the setting and play again if it was playing.
 */
#include "ui/sound_control.h"

#include <QAction>
#include <QMetaObject>
#include <QScrollBar>
#include <QString>
#include <exception>
#include <filesystem>

#include "render/canvas.h"
#include "render/pixels.h"
#include "sound/soundfont.h"
#include "ui/audio_output.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

namespace ruvy {

namespace {

constexpr int kTickMs = 15;  // the highlight moves at least this often

QString utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

SoundControl::SoundControl(frmMain& window, Dialogs& dialogs) : window_(window), dialogs_(dialogs) {
  timer_.setInterval(kTickMs);
  // The timer is also the context of the connection, so the connection ends with it.
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });

  window_.add_menu_separator();
  window_.add_command(utf8("Přehrát / zastavit"), {QKeySequence(Qt::Key_Space)},
                      [this] { toggle(); });
  // The handler answers true only when there was something to stop.
  window_.add_escape_handler([this] { return stop(); });
  window_.add_command(utf8("Tempo…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
                      [this] { tempo_command(); });
  // Checked, the chords are played under the melody; kept for the session.
  QAction* accompaniment =
      window_.add_command(utf8("Doprovod"), {QKeySequence(Qt::CTRL | Qt::Key_M)},
                          [this] { set_accompaniment(!accompaniment_); });
  accompaniment->setCheckable(true);
  accompaniment->setChecked(accompaniment_);
  accompaniment_action_ = accompaniment;
  window_.add_command(utf8("Nástroj…"), {QKeySequence(Qt::CTRL | Qt::Key_I)},
                      [this] { instrument_command(); });
  window_.add_command(utf8("Zvuková banka…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
                      [this] { soundfont_command(); });
}

SoundControl::~SoundControl() {
  // The worker holds `this` and posts to timer_, so both must outlive it. A warm-up still queued
  // is dropped with timer_.
  if (preparing_.valid()) preparing_.wait();
  timer_.stop();
  playback_.reset();  // before the device it plays on
}

// The sink and clock are borrowed: the caller keeps them alive. With sink_ set, neither play() nor
// warm_up_device() opens a device.
void SoundControl::use_device(AudioSink& sink, AudioClock& clock) {
  stop();
  playback_.reset();
  sink_ = &sink;
  clock_ = &clock;
}

void SoundControl::prepare() {
  window_.picruvy()->after_next_paint([this] {
    // Out of the paint, once the window shows the score.
    QTimer::singleShot(0, &timer_, [this] {
      // By now a play may have loaded the synthesiser, or another prepare() begun.
      if (synth_ || preparing_.valid()) return;
      preparing_ =
          std::async(std::launch::async, [this, file = soundfont_, app_dir = window_.app_dir()] {
            load_audio_module(app_dir);
            // The device belongs to the window's thread: made there once the module is in.
            QMetaObject::invokeMethod(
                &timer_, [this] { warm_up_device(); }, Qt::QueuedConnection);
            // An exception here is kept in the future and thrown again by get() in
            // take_prepared_synth().
            return std::make_unique<Synth>(find_soundfont(file));
          });
    });
  });
}

void SoundControl::warm_up_device() {
  if (sink_) return;
  try {
    own_device_ = open_audio_output(window_.app_dir());
    own_device_->warm_up();
    // Set only after the warm-up succeeded: a null sink_ makes play() open the device again and
    // report the error.
    sink_ = own_device_.get();
    clock_ = own_device_.get();
  } catch (const std::exception&) {
    own_device_.reset();  // the first play says why
  }
}

void SoundControl::take_prepared_synth() {
  if (!preparing_.valid()) return;
  // Moved out first, so preparing_ is empty even when get() throws: the next play() then loads the
  // synthesiser itself. get() waits for a load still running.
  auto prepared = std::move(preparing_);
  synth_ = prepared.get();  // a failure is the play's message
}

void SoundControl::set_soundfont(std::optional<std::string> file) {
  stop();
  // A synthesiser being loaded is of the old choice: it is waited for and dropped, with its error
  // if it failed.
  if (preparing_.valid()) preparing_.wait();
  preparing_ = {};
  soundfont_ = std::move(file);
  synth_.reset();
}

// play() reads this when it builds the melody, so a change made during playing is heard from the
// next play.
void SoundControl::set_accompaniment(bool on) {
  accompaniment_ = on;
  if (accompaniment_action_) accompaniment_action_->setChecked(on);
}

int SoundControl::tempo() const { return tempo_.value_or(score_tempo(window_.score())); }

bool SoundControl::playing() const { return playback_ && playback_->playing(); }

void SoundControl::toggle() {
  if (!stop()) play();
}

void SoundControl::play() {
  try {
    // Whatever fails below ends in the one message; what was already made is kept for the next
    // play.
    Melody melody = note_events(window_.score());
    if (accompaniment_) add_accompaniment(window_.score(), melody);
    take_prepared_synth();
    if (!synth_) synth_ = std::make_unique<Synth>(find_soundfont(soundfont_));
    if (!sink_) {
      own_device_ = open_audio_output(window_.app_dir());
      sink_ = own_device_.get();
      clock_ = own_device_.get();
    }
    if (!playback_) playback_ = std::make_unique<Playback>(*sink_, *clock_);
    // Worked out before the melody is moved into the playback.
    const std::int64_t from = start_in_view(melody);
    playback_->play(*synth_, std::move(melody), Tempo{tempo()}, program_, from);
  } catch (const std::exception& error) {
    // SoundError and RenderError carry the Czech reason; the window goes on without sound.
    dialogs_.message(error.what());
    return;
  }
  shown_.reset();
  timer_.start();
  // Shows the first element at once instead of a tick later.
  tick();
}

bool SoundControl::stop() {
  if (!playing()) return false;
  playback_->stop();
  timer_.stop();
  shown_.reset();
  window_.set_sounding(std::nullopt);
  return true;
}

void SoundControl::tick() {
  if (!playing()) return;
  const Playback::Now now = playback_->poll();
  if (!now.playing) {
    // The end: the view stays where the melody left it.
    timer_.stop();
    shown_.reset();
    window_.set_sounding(std::nullopt);
    if (now.failure) dialogs_.message(*now.failure);
    return;
  }
  // At 15 ms a tick, a note of one second is polled some 66 times, but the window is told once.
  if (now.element == shown_) return;
  shown_ = now.element;
  window_.set_sounding(now.element ? std::optional<std::size_t>(*now.element) : std::nullopt);
}

// Where in the melody to start: the beginning when the view is at the left end or no element
// qualifies.
std::int64_t SoundControl::start_in_view(const Melody& melody) const {
  const int view = window_.scroll()->value();
  if (view <= 0) return 0;
  // The first element whose first piece is at least partly in view.
  const double left = view * kRasterTwipsPerPx;
  const auto& pieces = window_.cut().pieces;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const bool first_of_element = p == 0 || pieces[p - 1].element != pieces[p].element;
    // A piece ending exactly at the left edge is out of view. With pieces of elements 4, 4, 5 and
    // the edge inside the second, element 4 began out of view, so playing starts at 5.
    if (first_of_element && static_cast<double>(pieces[p].end()) > left &&
        pieces[p].element < melody.element_starts.size()) {
      return melody.element_starts[pieces[p].element];
    }
  }
  return 0;
}

void SoundControl::tempo_command() {
  const std::optional<std::string> answer = dialogs_.input(kTempoPrompt + std::to_string(tempo()));
  if (!answer || answer->find_first_not_of(" \t") == std::string::npos) return;  // unchanged
  const std::optional<int> tempo = parse_tempo(*answer);
  if (!tempo) {
    dialogs_.message(kTempoRefused);
    return;
  }
  // play() reads the tempo afresh and starts from the view, not from where the sound stopped.
  const bool was_playing = stop();
  tempo_ = *tempo;
  if (was_playing) play();
}

void SoundControl::instrument_command() {
  const std::optional<std::string> answer =
      dialogs_.input(kInstrumentPrompt + std::to_string(program_));
  if (!answer || answer->find_first_not_of(" \t") == std::string::npos) return;
  const std::optional<int> program = parse_program(*answer);
  if (!program) {
    dialogs_.message(kInstrumentRefused);
    return;
  }
  set_program(*program);
}

void SoundControl::soundfont_command() {
  try {
    // Taken now so that in_use can name its file, and so that a later play() does not put it in
    // place of the one chosen here.
    take_prepared_synth();
  } catch (const std::exception&) {
    // None was found in the standard places: one is being chosen now.
  }
  FileRequest request;
  request.filters = {kSoundfontFilter, kAllFilesFilter};
  const std::filesystem::path in_use =
      soundfont_ ? std::filesystem::path(*soundfont_)
                 : (synth_ ? synth_->soundfont() : std::filesystem::path(soundfont_places()[0]));
  request.folder = in_use.parent_path().string();
  const std::string chosen = dialogs_.open_file(request);
  if (chosen.empty()) return;  // cancelled
  std::unique_ptr<Synth> loaded;
  try {
    // Loaded beside the old one, which plays on until the new one is known to work.
    loaded = std::make_unique<Synth>(chosen);
  } catch (const SoundError& error) {
    dialogs_.message(error.what());  // the soundfont in use stays
    return;
  }
  const bool was_playing = stop();
  playback_.reset();  // it plays on the old synthesiser
  synth_ = std::move(loaded);
  soundfont_ = chosen;
  if (was_playing) play();
}

void SoundControl::set_program(int program) {
  const bool was_playing = stop();
  program_ = program;
  if (was_playing) play();
}

}  // namespace ruvy
