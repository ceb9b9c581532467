#pragma once

#include <cstdint>
#include <string_view>

#include "render/pieces.h"
#include "score/pitch.h"

namespace ruvy::exchange {

// The letters of the staff steps as the other programs name them (B, not H).
inline constexpr std::string_view kStepNames = "CDEFGAB";

// A pitch as written: a step and octave on the staff, raised or lowered by `alter`.
struct Spelled {
  char step;   // 'C' .. 'B'
  int alter;   // -1, 0 or 1
  int octave;  // 4 for codes 0 to 13
};

// The file's own spelling of a code: code 0 is middle C (C4), an odd code its natural's sharp.
inline Spelled spell(std::int16_t vyska) {
  const int step = staff_step(vyska);
  return {kStepNames[static_cast<std::size_t>(step_letter(step))], is_sharp(vyska) ? 1 : 0,
          kLowCOctave + step_octave(step)};
}

// A note piece as the drawing writes it: on its shown staff position, altered to its pitch.
inline Spelled spell(const Piece& piece) {
  Spelled s = spell(piece.shown);
  s.alter = semitone_of(piece.vyska) - semitone_of(piece.shown);
  return s;
}

}  // namespace ruvy::exchange
