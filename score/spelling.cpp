#include "score/spelling.h"

#include <array>
#include <cstdlib>

#include "score/pitch.h"

namespace ruvy {

namespace {

// Index: fifths + 7.
constexpr std::array<std::string_view, 15> kKeyNames = {
    "Ces", "Ges", "Des", "As", "Es", "B", "F", "C", "G", "D", "A", "E", "H", "Fis", "Cis"};

// Letters in the order sharps are added (F C G D A E H); flats go the other way.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};

}  // namespace

std::optional<int> key_fifths(std::string_view name) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i)
    if (kKeyNames[i] == name) return static_cast<int>(i) + kMinFifths;
  return std::nullopt;
}

std::string_view key_name(int fifths) {
  if (fifths < kMinFifths || fifths > kMaxFifths) return {};
  return kKeyNames[static_cast<std::size_t>(fifths - kMinFifths)];
}

int key_letter(int fifths, int i) {
  return fifths >= 0 ? kSharpOrder[static_cast<std::size_t>(i)]
                     : kSharpOrder[static_cast<std::size_t>(6 - i)];
}

int key_alter(int fifths, int letter) {
  const int count = std::abs(fifths);
  for (int i = 0; i < count && i < 7; ++i)
    if (key_letter(fifths, i) == letter) return fifths > 0 ? 1 : -1;
  return 0;
}

int code_in_key(int step, int fifths) {
  return code_of_semitone(natural_semitone(step) + key_alter(fifths, step_letter(step)));
}

Spelling spell_in_key(int vyska, int fifths) {
  const int step = staff_step(vyska);
  const bool sharp = is_sharp(vyska);
  const Spelling own{static_cast<std::int16_t>(natural_of(vyska)), static_cast<std::int8_t>(sharp)};
  if (fifths == 0) return own;
  const int semitone = semitone_of(vyska);
  // The scale's own note for this pitch: the letter below, at, or above the file's one.
  for (const int s : {step, step + 1, step - 1}) {
    const int alter = key_alter(fifths, step_letter(s));
    if (natural_semitone(s) + alter == semitone)
      return {static_cast<std::int16_t>(code_of_step(s)), static_cast<std::int8_t>(alter)};
  }
  if (fifths < 0 && sharp && natural_semitone(step + 1) - 1 == semitone)
    return {static_cast<std::int16_t>(code_of_step(step + 1)), -1};
  return own;
}

int transposed_key(int fifths, int semitones) {
  // Seven fifths make a semitone (mod 12): a tonic n semitones up is 7n fifths on.
  int f = (fifths + 7 * semitones) % 12;
  if (f < 0) f += 12;
  // Of the two spellings (f and f - 12), the one with fewer accidentals; six sharps over six flats.
  return f > 6 ? f - 12 : f;
}

}  // namespace ruvy
