#pragma once

#include <filesystem>
#include <memory>

#include "sound/playback.h"

namespace ruvy {

// A device that plays and tells what has been heard.
class AudioDevice : public AudioSink, public AudioClock {};

// The computer's default audio output, from the module ruvy-audio.so in the application folder:
// loaded on the first playback, so the window starts without Qt Multimedia and the libraries it
// pulls in (network, PulseAudio). Throws SoundError, naming the module, when it cannot be loaded.
std::unique_ptr<AudioDevice> open_audio_output(const std::filesystem::path& app_dir);

}  // namespace ruvy
