// How soon playback starts after Space: the time from the key press until the audio device is
// first asked for samples, through a fake device that asks at once (as a real one asks for its
// first buffer), next to the bare floor of the same start (the events and the performance
// ready to render).
#include <benchmark/benchmark.h>

#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/big_scores.h"
#include "sound/performance.h"
#include "sound/playback.h"
#include "sound/synth.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"
#include "ui/sound_control.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr std::size_t kFirstBuffer = 2205;  // 50 ms, the window's device buffer

// A device that asks for its first buffer the moment it is started, and notes when.
class FirstPull : public ruvy::AudioSink, public ruvy::AudioClock {
 public:
  void start(ruvy::PullSource source) override {
    std::vector<std::int16_t> buffer(2 * kFirstBuffer);
    asked = Clock::now();
    source(buffer.data(), kFirstBuffer);
  }
  void stop() override {}
  std::int64_t heard_frames() const override { return 0; }
  Clock::time_point asked;
};

double ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void press_space(ruvy::frmMain& window) { QTest::keyClick(&window, Qt::Key_Space); }

// The window on the score, playing through `device`, active for the keyboard; null when it
// could not be had (the reason is given to `state`).
std::unique_ptr<ruvy::frmMain> open_window(benchmark::State& state, ruvy::Dialogs& dialogs,
                                           const std::string& path, FirstPull& device) {
  auto window = std::make_unique<ruvy::frmMain>(dialogs, ruvy::bench::app_dir());
  if (!window->start_up(path)) {
    state.SkipWithError("start-up failed");
    return nullptr;
  }
  window->sound().use_device(device, device);
  window->sound().set_soundfont(kSoundfont);
  window->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window.get())) {
    state.SkipWithError("window not active");
    return nullptr;
  }
  return window;
}

// Space in a window whose soundfont is already loaded (every press after the first), with the
// view in the middle of the score; the floor starts the same melody on a bare synthesiser.
void BM_PlaybackStart(benchmark::State& state) {
  const std::string path = ruvy::bench::big_score_file(state.range(0));
  ruvy::ScriptedDialogs dialogs;
  FirstPull device;
  const auto opened = open_window(state, dialogs, path, device);
  if (!opened) return;
  ruvy::frmMain& window = *opened;
  window.scroll()->setValue(window.scroll()->maximum() / 2);
  press_space(window);  // loads the soundfont
  press_space(window);
  ruvy::Synth synth(kSoundfont);
  double window_ms = 0, floor_ms = 0;
  for (auto _ : state) {
    const auto pressed = Clock::now();
    press_space(window);
    const double w = ms(pressed, device.asked);
    if (!window.sound().playing()) {
      state.SkipWithError("did not play");
      return;
    }
    press_space(window);
    const auto start = Clock::now();
    const ruvy::Melody melody = ruvy::note_events(window.score());
    ruvy::Performance performance(synth, melody, ruvy::Tempo{}, 1,
                                  ruvy::Performance::Ending::kSilence, melody.length / 2);
    floor_ms += ms(start, Clock::now());  // ready to render, where the device is asked
    benchmark::DoNotOptimize(performance.position());
    window_ms += w;
    state.SetIterationTime(w / 1000);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["window_ms"] = window_ms / n;
  state.counters["floor_ms"] = floor_ms / n;
  state.counters["ratio"] = window_ms / floor_ms;
}

// The first Space of a window: the soundfont is found and loaded then.
void BM_PlaybackFirstStart(benchmark::State& state) {
  const std::string path = ruvy::bench::big_score_file(state.range(0));
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ruvy::ScriptedDialogs dialogs;
    FirstPull device;
    auto window = open_window(state, dialogs, path, device);
    if (!window) return;
    state.ResumeTiming();
    const auto pressed = Clock::now();
    press_space(*window);
    const double w = ms(pressed, device.asked);
    total += w;
    state.SetIterationTime(w / 1000);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.counters["window_ms"] = total / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_PlaybackStart)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackFirstStart)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
