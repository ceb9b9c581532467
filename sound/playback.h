#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sound/notes.h"
#include "sound/performance.h"
#include "sound/synth.h"

namespace ruvy {

// Fills `out` with up to `frames` interleaved 16-bit stereo frames at kSampleRate and returns
// how many it wrote: fewer than asked only at the end.
using PullSource = std::function<std::size_t(std::int16_t* out, std::size_t frames)>;

// Where live sound goes: the window's audio device, or a fake in the tests.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Starts asking `source` for frames as the device needs them. Throws SoundError when there is
  // no device or it refuses the format.
  virtual void start(PullSource source) = 0;
  // After it returns the source is not called again.
  virtual void stop() = 0;
};

// What the listener has heard: the time the highlight follows.
class AudioClock {
 public:
  virtual ~AudioClock() = default;
  // Frames played since the sink started.
  virtual std::int64_t heard_frames() const = 0;
  // Why the device stopped playing, once it has (unplugged, the sound server gone).
  virtual std::optional<std::string> failure() const { return std::nullopt; }
};

// One melody playing live: the performance feeding the sink, and which note sounds now.
class Playback {
 public:
  Playback(AudioSink& sink, AudioClock& clock) : sink_(sink), clock_(clock) {}
  ~Playback() { stop(); }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Plays the notes from eighth `from` on; whatever played is stopped first. Throws SoundError,
  // and then nothing plays.
  void play(Synth& synth, Melody melody, Tempo tempo, int program, std::int64_t from);
  void stop();
  bool playing() const { return performance_ != nullptr; }

  struct Now {
    bool playing = false;
    std::optional<std::uint32_t> element;  // the element whose note sounds
    std::optional<std::string> failure;    // why it stopped, when the device failed
  };
  // Asked by the window as time goes by. Once everything rendered has been heard, or the
  // device has failed, it stops by itself and says so.
  Now poll();

 private:
  AudioSink& sink_;
  AudioClock& clock_;
  std::unique_ptr<Melody> melody_;
  std::unique_ptr<Performance> performance_;
};

}  // namespace ruvy
