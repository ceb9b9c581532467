#include "score/score_delta.h"

#include <gtest/gtest.h>

#include <functional>

#include "score/edit.h"

namespace ruvy {
namespace {

constexpr std::size_t kElements = 10'000;

// Notes of every value across the range, a rest every fifth element; the first rest's pitch
// sits at the 16-bit edge, where a transposition wraps.
Score fixture() {
  Score score;
  for (std::size_t i = 0; i < kElements; ++i) {
    Element e;
    e.delka = static_cast<float>(1 + i % 8);
    e.is_note = i % 5 == 4 ? 0 : 1;
    e.vyska = static_cast<std::int16_t>(e.is_note ? 4 + i % 18 : (i == 4 ? 32767 : 0));
    score.elements.push_back(e);
  }
  recompute_bounds(score);
  return score;
}

struct DeltaCase {
  const char* name;
  std::function<void(Score&)> edit;
  std::size_t max_bytes;  // what the delta may keep
};

class ScoreDeltaTest : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(ScoreDeltaTest, GoesExactlyBothWaysAndKeepsLittle) {
  const DeltaCase& c = GetParam();
  const Score before = fixture();
  Score after = before;
  c.edit(after);
  const ScoreDelta delta(before, after);
  EXPECT_EQ(delta.empty(), before == after);
  EXPECT_LE(delta.memory_bytes(), c.max_bytes);

  Score walked = before;
  for (int round = 0; round < 2; ++round) {
    delta.apply(walked);
    ASSERT_EQ(walked, after) << "forward, round " << round;
    delta.revert(walked);
    ASSERT_EQ(walked, before) << "back, round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ScoreDeltaTest,
    ::testing::Values(
        // Every element one step: a single step is kept, even for the rest that wraps.
        DeltaCase{"transpose_up", [](Score& s) { ASSERT_TRUE(transpose(s, 3).applied); }, 0},
        DeltaCase{"transpose_down", [](Score& s) { ASSERT_TRUE(transpose(s, -4).applied); }, 0},
        // Notes move by different codes, rests not at all: one step per element.
        DeltaCase{"semitones", [](Score& s) { ASSERT_TRUE(transpose_semitones(s, 2).applied); },
                  kElements * sizeof(std::uint16_t)},
        DeltaCase{"bar_length", [](Score& s) { ASSERT_TRUE(set_bar_length(s, 3).applied); }, 0},
        DeltaCase{"same_bar_length", [](Score& s) { ASSERT_TRUE(set_bar_length(s, 4).applied); },
                  0},
        DeltaCase{"one_pitch_in_the_middle",
                  [](Score& s) { ASSERT_TRUE(step_note(s, 5000, 1).applied); }, 0},
        DeltaCase{"one_duration", [](Score& s) { ASSERT_TRUE(set_duration(s, 7000, 3).applied); },
                  2 * sizeof(Element)},
        DeltaCase{"insert_in_the_middle",
                  [](Score& s) {
                    insert_after(s, 4999, Element{2, 1, 10});
                  },
                  2 * sizeof(Element)},
        DeltaCase{"insert_at_the_end",
                  [](Score& s) {
                    insert_after(s, std::nullopt, Element{2, 0, 0});
                  },
                  sizeof(Element)},
        DeltaCase{"remove_the_first", [](Score& s) { remove_element(s, 0); }, 2 * sizeof(Element)},
        DeltaCase{"remove_the_last", [](Score& s) { remove_element(s, kElements - 1); },
                  sizeof(Element)},
        DeltaCase{"remove_everything", [](Score& s) { s.elements.clear(); },
                  kElements * sizeof(Element)},
        // Durations and pitches of all: both sides of every element.
        DeltaCase{"all_durations_doubled",
                  [](Score& s) {
                    for (Element& e : s.elements) e.delka *= 2;
                  },
                  2 * kElements * sizeof(Element)},
        DeltaCase{"nothing", [](Score&) {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScoreDelta, IsEmptyOnlyForEqualScores) {
  const Score before = fixture();
  EXPECT_TRUE(ScoreDelta(before, before).empty());
  Score after = before;
  after.max_vyska += 1;  // a header field alone is a change
  EXPECT_FALSE(ScoreDelta(before, after).empty());
  after = before;
  after.elements.back().vyska += 1;
  EXPECT_FALSE(ScoreDelta(before, after).empty());
}

}  // namespace
}  // namespace ruvy
