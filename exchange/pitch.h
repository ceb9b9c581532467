#pragma once

#include <cstdint>

#include "render/pieces.h"
#include "score/edit.h"

namespace ruvy::exchange {

// A pitch as written: a step and octave on the staff, raised or lowered by `alter`.
struct Spelled {
  char step;   // 'C' .. 'B'
  int alter;   // -1, 0 or 1
  int octave;  // 4 for codes 0 to 13
};

// The file's own spelling of a code: code 0 is middle C (C4), an odd code its natural's sharp.
inline Spelled spell(std::int16_t vyska) {
  static constexpr char kSteps[] = "CDEFGAB";
  const int alter = vyska % 2 != 0 ? 1 : 0;
  const int steps = (vyska - alter) / 2;  // diatonic steps above C4; codes can be negative
  const int octave = 4 + (steps >= 0 ? steps / 7 : -((6 - steps) / 7));
  const int step = steps - 7 * (octave - 4);
  return {kSteps[step], alter, octave};
}

// A note piece as the drawing writes it: on its shown staff position, altered to its pitch.
inline Spelled spell(const Piece& piece) {
  Spelled s = spell(piece.shown);
  s.alter = semitone_of(piece.vyska) - semitone_of(piece.shown);
  return s;
}

}  // namespace ruvy::exchange
