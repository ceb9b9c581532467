#pragma once
// Scores written out in the tests: note(eighths, pitch code), rest(eighths), score_of(takt, ...).
#include <cstdint>
#include <utility>
#include <vector>

#include "score/model.h"

namespace ruvy::testing {

inline Element note(float delka, std::int16_t vyska = 4) { return Element{delka, 1, vyska}; }
inline Element rest(float delka) { return Element{delka, 0, 0}; }

inline Score score_of(std::int16_t takt, std::vector<Element> elements) {
  Score score;
  score.takt = takt;
  score.elements = std::move(elements);
  return score;
}

}  // namespace ruvy::testing
