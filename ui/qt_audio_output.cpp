/*
 * Plays sound by letting a QAudioSink pull samples from the source through a small QIODevice
 * adapter. start() ends earlier playback, checks the device and format, then builds the adapter
 * before the sink that reads it. The sink's progress also serves as the clock, which reads 0 while
 * there is no sink.
 */
#include "ui/qt_audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include "sound/synth.h"

namespace ruvy {

namespace {

// Two channels of 16-bit samples.
constexpr int kBytesPerFrame = 4;
// A short buffer: the highlight lags the sound by about this much, and playback starts sooner.
constexpr int kBufferBytes = kSampleRate * kBytesPerFrame / 20;  // 50 ms

}  // namespace

// Hands the sink what the source renders; reports the end once the source runs dry.
class QtAudioOutput::Pull : public QIODevice {
 public:
  explicit Pull(PullSource source) : source_(std::move(source)) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    return (ended_ ? 0 : kBufferBytes) + QIODevice::bytesAvailable();
  }

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (ended_) return 0;
    // Rounded down to whole frames: a request for 4098 bytes asks for 1024 frames.
    const auto frames = static_cast<std::size_t>(max / kBytesPerFrame);
    const std::size_t n = source_(reinterpret_cast<std::int16_t*>(data), frames);
    // A short answer marks the end: 60 frames out of 100 still return their 240 bytes, and later
    // reads return 0.
    if (n < frames) ended_ = true;
    return static_cast<qint64>(n) * kBytesPerFrame;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  PullSource source_;
  bool ended_ = false;
};

QtAudioOutput::QtAudioOutput() = default;

QtAudioOutput::~QtAudioOutput() { stop(); }

void QtAudioOutput::start(PullSource source) {
  stop();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) throw SoundError("Nenalezeno žádné zvukové zařízení, nelze přehrávat");
  QAudioFormat format;
  format.setSampleRate(kSampleRate);
  format.setChannelCount(2);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) {
    throw SoundError("Zvukové zařízení " + device.description().toStdString() +
                     " neumí přehrát zvuk 44,1 kHz, 16 bitů, stereo");
  }
  device_ = std::make_unique<Pull>(std::move(source));
  device_->open(QIODevice::ReadOnly);
  sink_ = std::make_unique<QAudioSink>(device, format);
  sink_->setBufferSize(kBufferBytes);
  sink_->start(device_.get());
  if (sink_->error() != QAudio::NoError) {
    // Drops the half-started pair, so heard_frames() is back at 0 when the error is thrown.
    stop();
    throw SoundError("Zvukové zařízení " + device.description().toStdString() + " nelze otevřít");
  }
}

void QtAudioOutput::stop() {
  if (sink_) sink_->stop();
  // The sink goes first, as it holds a plain pointer to the adapter.
  sink_.reset();
  device_.reset();
}

std::int64_t QtAudioOutput::heard_frames() const {
  // Microseconds to frames, multiplying first to keep precision: 500,000 µs at 44.1 kHz is 22,050
  // frames.
  return sink_ ? sink_->processedUSecs() * kSampleRate / 1'000'000 : 0;
}

}  // namespace ruvy
