#include "sound/wav.h"

#include <array>
#include <bit>
#include <string>

#include "sound/performance.h"

namespace ruvy {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;

void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The bytes of the sound; a WAV file counts its length in 32 bits.
std::int64_t checked_data_bytes(Performance& performance) {
  const std::int64_t data_bytes = *performance.length() * kBytesPerFrame;
  if (data_bytes > 0xFFFF'FFFFLL - 36) throw SoundError("Skladba je příliš dlouhá pro soubor WAV");
  return data_bytes;
}

}  // namespace

void check_wav(Synth& synth, const Melody& melody, Tempo tempo, int program) {
  Performance performance(synth, melody, tempo, program, Performance::Ending::kRelease);
  checked_data_bytes(performance);
}

void write_wav(Synth& synth, const Melody& melody, Tempo tempo, int program,
               const WriteBytes& write) {
  Performance performance(synth, melody, tempo, program, Performance::Ending::kRelease);
  const std::int64_t data_bytes = checked_data_bytes(performance);

  std::string header;
  header.reserve(44);
  header += "RIFF";
  put_le(header, static_cast<std::uint32_t>(36 + data_bytes), 4);
  header += "WAVEfmt ";
  put_le(header, 16, 4);
  put_le(header, 1, 2);  // PCM
  put_le(header, kChannels, 2);
  put_le(header, kSampleRate, 4);
  put_le(header, kSampleRate * kBytesPerFrame, 4);
  put_le(header, kBytesPerFrame, 2);
  put_le(header, 16, 2);
  header += "data";
  put_le(header, static_cast<std::uint32_t>(data_bytes), 4);
  write(header);

  std::array<std::int16_t, kChannels * kWavBlockFrames> block{};
  for (;;) {
    const std::size_t n = performance.render(block.data(), kWavBlockFrames);
    if (n == 0) break;
    if constexpr (std::endian::native == std::endian::big) {
      for (std::size_t i = 0; i < kChannels * n; ++i) {
        block[i] =
            static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(block[i])));
      }
    }
    write(std::string_view(reinterpret_cast<const char*>(block.data()), n * kBytesPerFrame));
  }
}

}  // namespace ruvy
