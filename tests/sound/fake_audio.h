#pragma once
// An audio device for the tests: the test pulls the frames and sets the time heard.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sound/playback.h"

namespace ruvy::test {

class FakeAudio : public AudioSink, public AudioClock {
 public:
  void start(PullSource source) override {
    source_ = std::move(source);
    ++starts;
    heard = 0;
    if (pull_on_start) pull(pull_on_start);
  }
  void stop() override {
    source_ = nullptr;
    ++stops;
  }
  std::int64_t heard_frames() const override { return heard; }
  std::optional<std::string> failure() const override { return failed; }

  bool running() const { return static_cast<bool>(source_); }
  // Asks the source for `frames` as a device would; returns how many came.
  std::size_t pull(std::size_t frames) {
    if (!source_) return 0;
    buffer.assign(2 * frames, 0);
    const std::size_t n = source_(buffer.data(), frames);
    pulled += n;
    return n;
  }
  // Pulls everything and returns the frames.
  std::int64_t drain() {
    while (pull(4096) == 4096) {
    }
    return pulled;
  }

  std::int64_t heard = 0;
  std::optional<std::string> failed;  // the device's failure, once set
  std::int64_t pulled = 0;
  std::size_t pull_on_start = 0;  // frames the device asks for at once on start
  int starts = 0, stops = 0;
  std::vector<std::int16_t> buffer;

 private:
  PullSource source_;
};

}  // namespace ruvy::test
