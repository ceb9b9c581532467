#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruvy {

// Pitch codes (`vyska`), decoded here for every layer: a code is 2 × the diatonic steps above
// the low C (middle C, C4), + 1 for a sharp. Codes below the low C count down the same way
// (-1 is the sharp of the H below), so every decoding below floors.

inline constexpr int kLowestCode = 0;    // "C", the lowest the score may hold
inline constexpr int kHighestCode = 26;  // "h", the highest
inline constexpr int kStepsPerOctave = 7;
inline constexpr int kCodesPerOctave = 2 * kStepsPerOctave;
inline constexpr int kLowCOctave = 4;    // scientific octave of the low C (MusicXML, LilyPond)
inline constexpr int kLowCMidiKey = 60;  // MIDI key of the low C

// a / b rounded towards minus infinity.
constexpr int floor_div(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The staff position: diatonic steps above the low C (0 C, 1 D, ... 7 c).
constexpr int staff_step(int vyska) { return floor_div(vyska, 2); }
// An odd code: the natural of its step, sharpened.
constexpr bool is_sharp(int vyska) { return vyska - 2 * staff_step(vyska) != 0; }
// The natural whose staff position the code takes (the code without its sharp).
constexpr int natural_of(int vyska) { return 2 * staff_step(vyska); }
// The octave of a staff step, 0 for C to H, 1 for c to h.
constexpr int step_octave(int step) { return floor_div(step, kStepsPerOctave); }
// The letter of a staff step: 0 C, 1 D, 2 E, 3 F, 4 G, 5 A, 6 H.
constexpr int step_letter(int step) { return step - kStepsPerOctave * step_octave(step); }
// The code of the natural on a staff step.
constexpr int code_of_step(int step) { return 2 * step; }
// A staff step of a natural lies on a line (the staff's, or the ledger lines of C and a) when
// it is an even number of steps from the low C.
constexpr bool on_line(int vyska) { return staff_step(vyska) % 2 == 0; }

// Semitones above the low C of the natural on a staff step.
constexpr int natural_semitone(int step) {
  constexpr std::array<int, kStepsPerOctave> kSemitones = {0, 2, 4, 5, 7, 9, 11};
  return 12 * step_octave(step) + kSemitones[static_cast<std::size_t>(step_letter(step))];
}
// Semitones above the low C of a pitch code (a nameless code sounds as the natural above).
constexpr int semitone_of(int vyska) {
  return natural_semitone(staff_step(vyska)) + (is_sharp(vyska) ? 1 : 0);
}
// The code of a semitone, spelled with a sharp where there is no natural.
constexpr int code_of_semitone(int semitone) {
  constexpr std::array<int, 12> kCodes = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
  const int octave = floor_div(semitone, 12);
  return kCodesPerOctave * octave + kCodes[static_cast<std::size_t>(semitone - 12 * octave)];
}
// The highest semitone the score may hold (that of "h").
inline constexpr int kHighestSemitone = semitone_of(kHighestCode);

// Name to pitch code: exact, case-sensitive.
std::optional<std::int16_t> pitch_code(std::string_view name);
// Pitch code to name; empty for a code without a name.
std::string prevedv(int cis);
// The same without allocating, for the writer's loop.
std::string_view pitch_name(int cis);

}  // namespace ruvy
