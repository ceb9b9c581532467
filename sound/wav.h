#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "sound/notes.h"
#include "sound/synth.h"

namespace ruvy {

using WriteBytes = std::function<void(std::string_view)>;

inline constexpr std::size_t kWavBlockFrames = 4096;

// The melody as a WAV file (44.1 kHz, 16-bit stereo PCM) rendered offline on `synth`, ending
// after the last note's release. Streamed: the header, then one block at a time to `write`,
// so memory does not grow with the melody. Throws SoundError (too long for the format, a
// failure of the synthesiser) before anything is written where it can, and whatever `write`
// throws.
void write_wav(Synth& synth, const Melody& melody, Tempo tempo, int program,
               const WriteBytes& write);

// Throws the SoundError write_wav would throw for a melody too long for the format, writing
// nothing.
void check_wav(Synth& synth, const Melody& melody, Tempo tempo, int program);

}  // namespace ruvy
