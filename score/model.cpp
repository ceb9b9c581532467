#include "score/model.h"

#include <array>

namespace ruvy {

namespace {

// Index = pitch code. Codes 5, 13 and 19 (a sharp on E, H, e) are reachable by transposition,
// so they carry names too: without them a transposed score could not be saved and read back.
constexpr std::array<std::string_view, 27> kNames = {
    "C", "Cis", "D", "Dis", "E", "Eis", "F", "Fis", "G", "Gis", "A", "Ais", "H", "His",
    "c", "cis", "d", "dis", "e", "eis", "f", "fis", "g", "gis", "a", "ais", "h"};

}  // namespace

std::optional<std::int16_t> pitch_code(std::string_view name) {
  // Every name is a letter, optionally followed by "is": look the letter up rather than
  // comparing against the whole table, since the reader does this for every note.
  if (name.size() != 1 && name.size() != 3) return std::nullopt;
  std::size_t code = 0;
  while (code < kNames.size() && kNames[code][0] != name[0]) code += 2;
  if (code >= kNames.size()) return std::nullopt;
  if (name.size() == 3) ++code;
  if (code >= kNames.size() || kNames[code] != name) return std::nullopt;
  return static_cast<std::int16_t>(code);
}

std::string_view pitch_name(int cis) {
  if (cis < 0 || cis >= static_cast<int>(kNames.size())) return {};
  return kNames[static_cast<std::size_t>(cis)];
}

std::string prevedv(int cis) { return std::string(pitch_name(cis)); }

}  // namespace ruvy
