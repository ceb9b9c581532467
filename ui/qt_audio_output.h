#pragma once

#include <cstdint>
#include <memory>

#include "sound/playback.h"

class QAudioSink;

namespace ruvy {

// The computer's default audio output through Qt Multimedia: a QAudioSink pulling 44.1 kHz
// 16-bit stereo from the source as the device drains its buffer, on the GUI thread. Its clock is
// what the sink has processed.
class QtAudioOutput : public AudioSink, public AudioClock {
 public:
  QtAudioOutput();
  ~QtAudioOutput() override;

  void start(PullSource source) override;
  void stop() override;
  std::int64_t heard_frames() const override;

 private:
  class Pull;
  std::unique_ptr<Pull> device_;
  std::unique_ptr<QAudioSink> sink_;
};

}  // namespace ruvy
