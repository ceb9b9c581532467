#include "score/edit.h"

#include <limits>

#include "score/messages.h"
#include "score/number.h"

namespace ruvy {

namespace {

constexpr int kLowestCode = 0;
constexpr int kHighestCode = 26;

EditResult refused(const char* message) { return {false, std::string(message)}; }

}  // namespace

Answer read_answer(std::string_view text) {
  if (text.empty()) return {};
  const auto n = read_number(text, Decimals::CommaOrPoint);
  if (!n || n->rounded < std::numeric_limits<std::int16_t>::min() ||
      n->rounded > std::numeric_limits<std::int16_t>::max())
    return {Answer::Kind::Invalid, 0};
  return {Answer::Kind::Number, static_cast<std::int16_t>(n->rounded)};
}

EditResult transpose(Score& score, int k) {
  // Wide sums: a shift past the 16-bit range is simply out of range.
  if (static_cast<long long>(score.min_vyska) + k < kLowestCode) return refused(msg::kTooLow);
  if (static_cast<long long>(score.max_vyska) + k > kHighestCode) return refused(msg::kTooHigh);
  score.min_vyska = static_cast<std::int16_t>(score.min_vyska + k);
  score.max_vyska = static_cast<std::int32_t>(static_cast<long long>(score.max_vyska) + k);
  for (Element& e : score.elements)
    e.vyska = static_cast<std::int16_t>(static_cast<long long>(e.vyska) + k);
  return {true, std::nullopt};
}

EditResult set_bar_length(Score& score, int t) {
  // A bar of no or negative length lays nothing out sensibly.
  if (t <= 0 || t > std::numeric_limits<std::int16_t>::max()) return refused(msg::kInvalidInput);
  EditResult result{true, std::nullopt};
  if (t < 3 || t > 5) result.message = msg::kOddBarLength;
  score.takt = static_cast<std::int16_t>(t);
  return result;
}

namespace {

template <typename Edit>
EditResult on_answer(Score& score, std::string_view answer, Edit edit) {
  const Answer a = read_answer(answer);
  switch (a.kind) {
    case Answer::Kind::Empty:
      return {};
    case Answer::Kind::Invalid:
      return refused(msg::kInvalidInput);
    case Answer::Kind::Number:
      break;
  }
  return edit(score, a.value);
}

}  // namespace

EditResult transpose_answer(Score& score, std::string_view answer) {
  return on_answer(score, answer, transpose);
}

EditResult bar_length_answer(Score& score, std::string_view answer) {
  return on_answer(score, answer, set_bar_length);
}

}  // namespace ruvy
