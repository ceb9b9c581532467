#include "sound/playback.h"

namespace ruvy {

void Playback::play(Synth& synth, Melody melody, Tempo tempo, int program, std::int64_t from) {
  stop();
  auto kept = std::make_unique<Melody>(std::move(melody));
  auto performance = std::make_unique<Performance>(synth, *kept, tempo, program,
                                                   Performance::Ending::kSilence, from);
  Performance* p = performance.get();
  sink_.start([p](std::int16_t* out, std::size_t frames) { return p->render(out, frames); });
  melody_ = std::move(kept);
  performance_ = std::move(performance);
}

void Playback::stop() {
  if (!performance_) return;
  sink_.stop();
  performance_.reset();
  melody_.reset();
}

Playback::Now Playback::poll() {
  if (!performance_) return {};
  if (std::optional<std::string> failure = clock_.failure()) {
    stop();
    Now now;
    now.failure = std::move(failure);
    return now;
  }
  const std::int64_t heard = clock_.heard_frames();
  if (performance_->done() && heard >= performance_->position()) {
    stop();
    return {};
  }
  Now now;
  now.playing = true;
  const std::size_t note = performance_->note_at(heard);
  if (note < melody_->notes.size()) now.element = melody_->notes[note].element;
  return now;
}

}  // namespace ruvy
