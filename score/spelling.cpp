#include "score/spelling.h"

#include <array>
#include <cstdlib>

#include "score/edit.h"

namespace ruvy {

namespace {

// Index: fifths + 7.
constexpr std::array<std::string_view, 15> kKeyNames = {
    "Ces", "Ges", "Des", "As", "Es", "B", "F", "C", "G", "D", "A", "E", "H", "Fis", "Cis"};

// Letters in the order sharps are added (F C G D A E H); flats go the other way.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};
constexpr std::array<int, 7> kNaturalSemitones = {0, 2, 4, 5, 7, 9, 11};

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Semitones above the low C of the natural on staff step `step` (0 is low C).
int natural_semitone(int step) {
  const int octave = floor_div(step, 7);
  return 12 * octave + kNaturalSemitones[static_cast<std::size_t>(step - 7 * octave)];
}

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

Spelling spell_in_key(int vyska, int fifths) {
  const int step = floor_div(vyska, 2);
  const int sharp = vyska - 2 * step;
  const Spelling own{static_cast<std::int16_t>(2 * step), static_cast<std::int8_t>(sharp)};
  if (fifths == 0) return own;
  const int semitone = semitone_of(vyska);
  // The scale's own note for this pitch: the letter below, at, or above the file's one.
  for (const int s : {step, step + 1, step - 1}) {
    const int alter = key_alter(fifths, s - 7 * floor_div(s, 7));
    if (natural_semitone(s) + alter == semitone)
      return {static_cast<std::int16_t>(2 * s), static_cast<std::int8_t>(alter)};
  }
  if (fifths < 0 && sharp != 0 && natural_semitone(step + 1) - 1 == semitone)
    return {static_cast<std::int16_t>(2 * step + 2), -1};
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
