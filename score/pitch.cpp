#include "score/pitch.h"

#include <array>

namespace ruvy {

namespace {

// Index = pitch code. Codes 5, 13 and 19 (a sharp on E, H, e) are reachable by transposition,
// so they carry names too: without them a transposed score could not be saved and read back.
constexpr std::array<std::string_view, kHighestCode + 1> kNames = {
    "C", "Cis", "D", "Dis", "E", "Eis", "F", "Fis", "G", "Gis", "A", "Ais", "H", "His",
    "c", "cis", "d", "dis", "e", "eis", "f", "fis", "g", "gis", "a", "ais", "h"};

// The code of each name's letter, -1 for a letter that starts no name.
constexpr std::array<std::int8_t, 128> kLetterCodes = [] {
  std::array<std::int8_t, 128> codes{};
  codes.fill(-1);
  for (std::size_t code = 0; code < kNames.size(); code += 2)
    codes[static_cast<unsigned char>(kNames[code][0])] = static_cast<std::int8_t>(code);
  return codes;
}();

}  // namespace

std::optional<std::int16_t> pitch_code(std::string_view name) {
  // Every name is a letter, optionally followed by "is": the reader does this for every note,
  // so look the letter up instead of comparing against the whole table.
  if (name.size() != 1 && name.size() != 3) return std::nullopt;
  const auto letter = static_cast<unsigned char>(name[0]);
  if (letter >= kLetterCodes.size() || kLetterCodes[letter] < 0) return std::nullopt;
  const std::size_t code = static_cast<std::size_t>(kLetterCodes[letter]) + (name.size() == 3);
  if (code >= kNames.size() || kNames[code] != name) return std::nullopt;
  return static_cast<std::int16_t>(code);
}

std::string_view pitch_name(int cis) {
  if (cis < 0 || cis >= static_cast<int>(kNames.size())) return {};
  return kNames[static_cast<std::size_t>(cis)];
}

std::string prevedv(int cis) { return std::string(pitch_name(cis)); }

}  // namespace ruvy
