#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ruvy {

// A key signature as the circle of fifths counts it: 1 to 7 sharps, -1 to -7 flats, 0 none.
inline constexpr int kMinFifths = -7;
inline constexpr int kMaxFifths = 7;

// The `tonina` names, major keys only: C G D A E H Fis Cis, F B Es As Des Ges Ces.
std::optional<int> key_fifths(std::string_view name);
std::string_view key_name(int fifths);

// What the key signature does to a staff position's letter (0 C .. 6 H): +1, -1 or 0.
int key_alter(int fifths, int letter);
// The pitch code of staff step `step` (0 the low C) as the key has it: F on the F place is Fis
// in G major, H is B in F major. It may lie outside the score's range (Ces of the low C).
int code_in_key(int step, int fifths);
// The staff letters the signature alters, in the order it is written (F C G ... or H E A ...).
int key_letter(int fifths, int i);

// How a pitch code is written in a key: on the staff position of the natural `shown` (an even
// pitch code), raised or lowered by `alter` semitones. In C the file's own names are kept (a
// sharpened code is its natural plus a sharp, Eis and His included); in another key a pitch the
// scale holds is written as the scale has it (Fes, Ces, Eis, His where the key has them), and
// in a flat key any other sharpened pitch is the flat of the name above (Ais as B flat).
struct Spelling {
  std::int16_t shown = 0;
  std::int8_t alter = 0;
  friend bool operator==(const Spelling&, const Spelling&) = default;
};
Spelling spell_in_key(int vyska, int fifths);

// The key whose tonic lies `semitones` higher, with the fewer accidentals where two spellings
// name it (Fis over Ges, Des over Cis, H over Ces).
int transposed_key(int fifths, int semitones);

}  // namespace ruvy
