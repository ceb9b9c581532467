#include "score/score_delta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>

#include "score/edit.h"
#include "score/pitch_counts.h"
#include "score/repeats.h"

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

// A score of notes at these pitches (a negative one: a rest), bounds as the reader leaves them:
// the lowest only ever lowered from 50, the highest raised from 0.
Score notes_at(std::initializer_list<int> pitches) {
  Score score;
  for (const int p : pitches) {
    score.elements.emplace_back(2.0f, p >= 0 ? 1 : 0, static_cast<std::int16_t>(p >= 0 ? p : 0));
    if (p < 0) continue;
    score.min_vyska = std::min<std::int16_t>(score.min_vyska, static_cast<std::int16_t>(p));
    score.max_vyska = std::max(score.max_vyska, p);
  }
  return score;
}

// An edit run on elements [from, to) alone, as the window runs it: `edit` takes the score and
// the index its first element has in the whole score.
struct PartCase {
  const char* name;
  Score before;
  std::size_t from, to;
  bool bounds_follow;  // the edit recomputes the pitch bounds
  std::function<NoteEdit(Score&, std::size_t offset)> edit;
};

class PartTest : public ::testing::TestWithParam<PartCase> {};

// The delta of a part is the one the whole copy gives: the same score after it (pitch bounds
// included), the same score back, the same selection, no more kept, and a change inside the
// part for the redraw.
TEST_P(PartTest, IsTheDeltaOfTheWholeCopy) {
  const PartCase& c = GetParam();
  Score after = c.before;
  const NoteEdit on_whole = c.edit(after, 0);
  ASSERT_TRUE(on_whole.applied);
  const ScoreDelta whole(c.before, after);

  Score part;
  part.takt = c.before.takt;
  part.elements.assign(c.before.elements.begin() + static_cast<std::ptrdiff_t>(c.from),
                       c.before.elements.begin() + static_cast<std::ptrdiff_t>(c.to));
  const NoteEdit on_part = c.edit(part, c.from);
  ASSERT_TRUE(on_part.applied);
  ASSERT_EQ(on_part.selection.has_value(), on_whole.selection.has_value());
  if (on_part.selection) {
    EXPECT_EQ(*on_part.selection + c.from, *on_whole.selection);
  }
  PitchBounds bounds{c.before.min_vyska, c.before.max_vyska};
  if (c.bounds_follow) {
    PitchCounts counts(c.before.elements);
    counts.remove(std::span<const Element>(c.before.elements).subspan(c.from, c.to - c.from));
    counts.add(part.elements);
    bounds = counts.bounds();
  }
  const ScoreDelta one =
      ScoreDelta::of_range(c.before, c.from, c.to - c.from, part.elements, bounds);
  EXPECT_EQ(one.empty(), whole.empty());
  EXPECT_LE(one.memory_bytes(), whole.memory_bytes());
  Score walked = c.before;
  for (int round = 0; round < 2; ++round) {
    one.apply(walked);
    ASSERT_EQ(walked, after) << "forward, round " << round;
    one.revert(walked);
    ASSERT_EQ(walked, c.before) << "back, round " << round;
  }
  if (whole.empty()) return;
  const ScoreDelta::Change change = one.forward();
  const ScoreDelta::Change want = whole.forward();
  EXPECT_GE(change.first, c.from);
  EXPECT_LE(change.first + change.removed, c.to);
  EXPECT_EQ(change.removed - change.inserted, want.removed - want.inserted);
  EXPECT_EQ(change.removed, want.removed);
  EXPECT_FALSE(change.drawing);
}

Score with_syllable(Score score, std::size_t i) {
  score.elements[i].text.set_slabika("la");
  return score;
}

// Elements [first, last] in ending `number`.
Score with_ending(Score score, std::size_t first, std::size_t last, std::uint8_t number) {
  for (std::size_t i = first; i <= last; ++i) score.elements[i].volta = number;
  return score;
}

// One element's edit at `i`, run on the part from `i` as the window runs it.
PartCase on_element(const char* name, Score before, std::size_t i,
                    NoteEdit (*edit)(Score&, std::size_t)) {
  return {name, std::move(before),
          i,    i + 1,
          true, [i, edit](Score& s, std::size_t offset) { return edit(s, i - offset); }};
}

NoteEdit up(Score& s, std::size_t i) { return step_note(s, i, 1); }
NoteEdit down(Score& s, std::size_t i) { return step_note(s, i, -1); }
NoteEdit half(Score& s, std::size_t i) { return set_duration(s, i, 4); }
NoteEdit quarter(Score& s, std::size_t i) { return set_duration(s, i, 2); }
NoteEdit semitone_up(Score& s, std::size_t i) { return semitone_note(s, i, 1); }

// Removing element `i` with its neighbour as the window does: the one after, else the one
// before.
PartCase removal(const char* name, Score before, std::size_t i) {
  const std::size_t n = before.elements.size();
  const std::size_t from = i + 1 < n || i == 0 ? i : i - 1;
  return {name, std::move(before),
          from, std::min(n, i + 2),
          true, [i](Score& s, std::size_t offset) { return remove_element(s, i - offset); }};
}

// Inserting `e` after (or before) `at` with the neighbours of its place.
PartCase insertion(const char* name, Score before, std::optional<std::size_t> at, bool in_front,
                   Element e) {
  const std::size_t n = before.elements.size();
  const std::size_t place = in_front ? at.value_or(0) : at ? *at + 1 : n;
  const std::size_t from = place > 0 ? place - 1 : 0;
  return {name,
          std::move(before),
          from,
          std::min(n, place + 1),
          true,
          [at, in_front, e](Score& s, std::size_t offset) {
            std::optional<std::size_t> local;
            if (at) local = *at - offset;
            return in_front ? insert_before(s, local, e) : insert_after(s, local, e);
          }};
}

PartCase repeat_mark(const char* name, Score before, std::size_t i, std::uint8_t mark) {
  return {name,
          std::move(before),
          i,
          i + 1,
          false,
          [i, mark](Score& s, std::size_t offset) { return toggle_repeat(s, i - offset, mark); }};
}

PartCase ending(const char* name, Score before, std::size_t first, std::size_t last,
                std::uint8_t number) {
  return {name,
          std::move(before),
          first,
          last + 1,
          false,
          [first, last, number](Score& s, std::size_t offset) {
            return toggle_volta(s, first - offset, last - offset, number, first - offset);
          }};
}

PartCase chord(const char* name, Score before, std::size_t i, const char* text) {
  return {
      name,  std::move(before),
      i,     i + 1,
      false, [i, text](Score& s, std::size_t offset) { return set_chord(s, i - offset, text); }};
}

// A transposed score without notes keeps bounds no note gives.
Score transposed_rests() {
  Score score = notes_at({-1, -1, -1});
  EXPECT_TRUE(transpose(score, 3).applied);
  return score;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PartTest,
    ::testing::Values(
        on_element("middle_up", notes_at({4, 10, 20}), 1, up),
        on_element("lowest_up_past_the_next", notes_at({8, 4, 6}), 1, up),
        on_element("lowest_up_stays_lowest", notes_at({8, 2, -1, 12}), 1, up),
        on_element("highest_down_past_the_next", notes_at({8, 12, -1, 11}), 1, down),
        on_element("up_to_a_new_highest", notes_at({8, 12, 11}), 1, up),
        on_element("two_at_the_lowest", notes_at({4, 4, 9}), 0, up),
        on_element("the_only_note", notes_at({-1, 7, -1}), 1, down),
        on_element("sharp_semitone_up", notes_at({5, 9}), 0, semitone_up),
        on_element("a_rest_longer", notes_at({5, -1, 9}), 1, half),
        on_element("dot_on_a_sung_note", with_syllable(notes_at({5, 7, 9}), 1), 1, toggle_dot),
        // Codes above 50 from a file: the lowest bound is found, as every edit finds it.
        on_element("loose_bounds_from_a_file", notes_at({60, 70}), 1, half),
        on_element("nothing_changes", notes_at({5, 9}), 0, quarter),
        removal("remove_the_lowest", notes_at({8, 2, 12, 5}), 1),
        removal("remove_the_highest_at_the_end", notes_at({8, 2, 12}), 2),
        removal("remove_the_first", notes_at({8, 2, 12}), 0),
        removal("remove_the_only_note", notes_at({-1, 7, -1}), 1),
        removal("remove_the_only_element", notes_at({7}), 0),
        removal("remove_one_of_equal_neighbours", notes_at({3, 9, 9, 9, 4}), 2),
        removal("remove_a_rest_of_a_transposed_score", transposed_rests(), 1),
        insertion("insert_after_the_middle", notes_at({4, 10, 20}), 1, false, Element{2, 1, 24}),
        insertion("insert_a_new_lowest_before", notes_at({4, 10, 20}), 1, true, Element{2, 1, 0}),
        insertion("insert_at_the_end", notes_at({4, 10}), std::nullopt, false, Element{1, 0, 0}),
        insertion("insert_at_the_start", notes_at({4, 10}), std::nullopt, true, Element{1, 1, 6}),
        insertion("insert_after_the_last", notes_at({4, 10}), 1, false, Element{1, 1, 6}),
        insertion("insert_before_the_first", notes_at({4, 10}), 0, true, Element{1, 1, 6}),
        insertion("insert_into_an_empty_score", notes_at({}), std::nullopt, false,
                  Element{2, 1, 6}),
        insertion("insert_a_copy_beside_its_twin", notes_at({4, 9, 4}), 1, false,
                  Element{2, 1, 9}),
        insertion("insert_inside_an_ending", with_ending(notes_at({4, 9, 7, 5}), 1, 2, 1), 1,
                  false, Element{2, 1, 11}),
        insertion("insert_before_an_ending", with_ending(notes_at({4, 9, 7, 5}), 1, 2, 1), 1,
                  true, Element{2, 1, 11}),
        insertion("insert_after_an_ending", with_ending(notes_at({4, 9, 7, 5}), 1, 2, 1), 2,
                  false, Element{2, 1, 11}),
        repeat_mark("repeat_start", notes_at({4, 9, 7}), 1, kRepeatStart),
        repeat_mark("repeat_end", notes_at({4, 9, 7}), 2, kRepeatEnd),
        repeat_mark("repeat_of_a_transposed_score", transposed_rests(), 0, kRepeatEnd),
        ending("first_ending", notes_at({4, 9, 7, 5}), 1, 2, 1),
        ending("second_ending_over_part_of_it", with_ending(notes_at({4, 9, 7, 5}), 2, 3, 2), 1,
               3, 2),
        ending("ending_taken_away", with_ending(notes_at({4, 9, 7, 5}), 0, 2, 1), 0, 2, 1),
        chord("chord", notes_at({4, 9}), 1, "Ami"),
        chord("same_chord", [] {
          Score s = notes_at({4, 9});
          s.elements[0].text.set_akord("G7");
          return s;
        }(), 0, "G7")),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruvy
