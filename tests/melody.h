#pragma once
// Scores written out in the tests: note(eighths, pitch code), rest(eighths), score_of(takt, ...),
// with_unit(8, score_of(6, ...)) for 6/8.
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

// The same score with the time signature's lower number `unit` (8 for 6/8, 2 for 2/2).
inline Score with_unit(std::int8_t unit, Score score) {
  score.jednotka = unit;
  return score;
}

}  // namespace ruvy::testing
