#pragma once

#include <cstdint>

namespace ruvy::exchange {

// A pitch code as written staff position plus sharp: code 0 is middle C (C4).
struct Spelled {
  char step;   // 'C' .. 'B'
  int alter;   // 0 or 1
  int octave;  // 4 for codes 0 to 13
};

inline Spelled spell(std::int16_t vyska) {
  static constexpr char kSteps[] = "CDEFGAB";
  const int alter = vyska % 2 != 0 ? 1 : 0;
  const int steps = (vyska - alter) / 2;  // diatonic steps above C4; codes can be negative
  const int octave = 4 + (steps >= 0 ? steps / 7 : -((6 - steps) / 7));
  const int step = steps - 7 * (octave - 4);
  return {kSteps[step], alter, octave};
}

}  // namespace ruvy::exchange
