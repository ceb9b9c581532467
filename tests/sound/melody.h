#pragma once
// Scores written out in the tests: note(eighths, pitch code), rest(eighths), score_of(takt, ...).
#include <cstdint>
#include <string>
#include <vector>

#include "score/model.h"

namespace ruvy::test {

// The soundfont of timgm6mb-soundfont, which the set-up installs.
inline constexpr const char* kSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline Element note(float delka, std::int16_t vyska = 4) { return Element{delka, 1, vyska}; }
inline Element rest(float delka) { return Element{delka, 0, 0}; }

inline Score score_of(std::int16_t takt, std::vector<Element> elements) {
  Score score;
  score.takt = takt;
  score.elements = std::move(elements);
  return score;
}

}  // namespace ruvy::test
