#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "score/model.h"

namespace ruvy {

// An answer typed into an input box.
struct Answer {
  enum class Kind { Empty, Invalid, Number } kind = Kind::Empty;
  std::int16_t value = 0;  // for Number: the answer rounded to an integer, ties to even
};
Answer read_answer(std::string_view text);

struct EditResult {
  bool applied = false;                // the score changed and must be drawn again
  std::optional<std::string> message;  // to show the user (a refusal or a warning)
};

// Transposition by k pitch-code steps, with the two range checks.
EditResult transpose(Score& score, int k);
// New bar length t: refused for t <= 0, applied with a warning outside 3..5.
EditResult set_bar_length(Score& score, int t);

// The commands as the buttons run them on the typed answer: an empty answer changes nothing
// and shows nothing, an answer that is not a 16-bit number gives "neplatný vstup".
EditResult transpose_answer(Score& score, std::string_view answer);
EditResult bar_length_answer(Score& score, std::string_view answer);

}  // namespace ruvy
