// Cutting again only where an edit is: the result is the cut of the whole edited score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/pieces.h"
#include "score/edit.h"
#include "score/repeats.h"
#include "tests/melody.h"

namespace ruvy {
namespace {

// Mixed values from an eighth to a dotted whole, a fifth of them rests, pitches with sharps over
// the whole range (naturals and ledger lines), so many notes are tied over bar lines.
Score mixed(std::size_t n, std::int16_t takt, std::int8_t unit, std::uint32_t seed) {
  static constexpr float kValues[] = {1, 2, 3, 4, 6, 8, 12};
  std::vector<Element> elements;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t r = seed >> 8;
    if (r % 5 == 0)
      elements.push_back(testing::rest(kValues[r / 5 % 7]));
    else
      elements.push_back(testing::note(kValues[r / 5 % 7], static_cast<std::int16_t>(r / 35 % 27)));
  }
  Score score = testing::with_unit(unit, testing::score_of(takt, elements));
  recompute_bounds(score);
  return score;
}

struct Edit {
  const char* name;
  // Changes the score at element i; returns the changed range as the history reports it.
  void (*apply)(Score& score, std::size_t i);
  std::size_t removed, inserted;
};

const Edit kEdits[] = {
    {"step_up", [](Score& s, std::size_t i) { step_note(s, i, 1); }, 1, 1},
    {"semitone_down", [](Score& s, std::size_t i) { semitone_note(s, i, -1); }, 1, 1},
    {"sharp_on", [](Score& s, std::size_t i) { s.elements[i] = testing::note(2, 9); }, 1, 1},
    {"longer", [](Score& s, std::size_t i) { set_duration(s, i, 12); }, 1, 1},
    {"shorter", [](Score& s, std::size_t i) { set_duration(s, i, 1); }, 1, 1},
    {"dot", [](Score& s, std::size_t i) { toggle_dot(s, i); }, 1, 1},
    {"to_rest", [](Score& s, std::size_t i) { s.elements[i] = testing::rest(3); }, 1, 1},
    {"insert", [](Score& s, std::size_t i) { insert_after(s, i, testing::note(3, 17)); }, 0, 1},
    {"remove", [](Score& s, std::size_t i) { remove_element(s, i); }, 1, 0},
    {"empty_slot", [](Score& s, std::size_t i) { s.elements[i] = Element{}; }, 1, 1},
};

// The first element an edit at `i` changes: an insertion after i changes nothing before i + 1.
std::size_t first_changed(const Edit& edit, std::size_t i) { return edit.removed == 0 ? i + 1 : i; }

void expect_same_cut(const Cut& got, const Cut& want) {
  EXPECT_EQ(got.pieces, want.pieces);
  EXPECT_EQ(got.bar_lines, want.bar_lines);
  EXPECT_EQ(got.end, want.end);
  EXPECT_EQ(got.drawn_items, want.drawn_items);
  EXPECT_EQ(got.error, want.error);
}

TEST(Recut, EveryEditAnywhereGivesTheCutOfTheWholeScore) {
  struct Meter {
    std::int16_t takt;
    std::int8_t unit, tonina;
    std::int16_t predtakt;
  };
  const Meter meters[] = {{4, 4, 0, 0}, {3, 4, -3, 0}, {6, 8, 2, 0}, {4, 4, 5, 3}, {2, 2, 0, 0}};
  int recut_count = 0;
  for (const Meter& m : meters) {
    for (std::uint32_t seed : {1u, 7u}) {
      Score before = mixed(120, m.takt, m.unit, seed);
      before.tonina = m.tonina;
      before.predtakt = m.predtakt;
      const Cut old = cut_into_bars(before);
      for (const Edit& edit : kEdits) {
        for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{40},
                              std::size_t{77}, std::size_t{118}, std::size_t{119}}) {
          SCOPED_TRACE(std::string(edit.name) + " at " + std::to_string(i) + " in " +
                       std::to_string(m.takt) + "/" + std::to_string(m.unit) + " seed " +
                       std::to_string(seed));
          Score after = before;
          edit.apply(after, i);
          Cut cut = old;
          const auto made = recut(cut, after, first_changed(edit, i), edit.removed, edit.inserted);
          if (!made) {
            expect_same_cut(cut, old);  // left as it was
            continue;
          }
          ++recut_count;
          expect_same_cut(cut, cut_into_bars(after));
          EXPECT_LE(made->first, made->last);
          EXPECT_LE(made->last, cut.pieces.size());
        }
      }
    }
  }
  // Every one of them is cut again in part.
  EXPECT_EQ(recut_count, 5 * 2 * 10 * 7);
}

// A pitch edit deep in a long score cuts a few bars, not the score.
TEST(Recut, APitchEditCutsOnlyItsOwnBars) {
  Score before = mixed(20000, 4, 4, 3);
  Cut cut = cut_into_bars(before);
  Score after = before;
  step_note(after, 10000, 1);
  const auto made = recut(cut, after, 10000, 1, 1);
  ASSERT_TRUE(made);
  EXPECT_LT(made->last - made->first, 100u) << "of " << cut.pieces.size();
  expect_same_cut(cut, cut_into_bars(after));
}

// Words and chords space the notes from the score's start, repeat signs are counted from it:
// those scores are cut whole.
TEST(Recut, SongsAndRepeatsAreCutWhole) {
  for (const bool song : {true, false}) {
    Score before = mixed(50, 4, 4, 5);
    if (song)
      before.elements[3].text.set_slabika("la");
    else
      before.elements[3].repetice = kRepeatStart;
    Cut cut = cut_into_bars(before);
    Score after = before;
    step_note(after, 30, 1);
    EXPECT_FALSE(recut(cut, after, 30, 1, 1));
  }
}

// An edit that gives a plain score its first syllable, chord or repeat mark cuts it whole too,
// as does one whose new element carries them, even one that draws nothing.
TEST(Recut, TheFirstWordsOrRepeatMarkCutTheScoreWhole) {
  const std::function<void(Element&)> marks[] = {
      [](Element& e) { e.text.set_slabika("la"); },
      [](Element& e) { e.text.set_akord("C"); },
      [](Element& e) { e.repetice = kRepeatEnd; },
      [](Element& e) { e.volta = 1; },
  };
  for (const auto& mark : marks) {
    const Score before = mixed(50, 4, 4, 5);
    Cut cut = cut_into_bars(before);
    Score after = before;
    mark(after.elements[30]);
    EXPECT_FALSE(recut(cut, after, 30, 1, 1));
    Score inserted = before;
    Element silent;  // no length: no piece of its own
    mark(silent);
    inserted.elements.insert(inserted.elements.begin() + 20, silent);
    EXPECT_FALSE(recut(cut, inserted, 20, 0, 1));
  }
}

// Cut a stretch at a time, from a view's worth to the rest in slices of any size, a score is cut
// as cut_partial cuts it whole, and every stretch on the way is the start of that cut.
TEST(CutInParts, StretchByStretchGivesTheWholeCut) {
  struct Meter {
    std::int16_t takt;
    std::int8_t unit;
    std::int16_t predtakt;
    std::int8_t tonina;
  };
  const Meter meters[] = {{4, 4, 0, 0}, {3, 4, 2, 2}, {6, 8, 1, -3}, {5, 4, 0, 7}, {2, 2, 3, -1}};
  for (const Meter& m : meters) {
    for (const std::size_t slice : {std::size_t{1}, std::size_t{7}, std::size_t{500}}) {
      Score score = mixed(900, m.takt, m.unit, 11);
      score.predtakt = m.predtakt;
      score.tonina = m.tonina;
      score.elements[40] = Element{};  // a slot that draws nothing
      const Cut whole = cut_partial(score);
      ASSERT_TRUE(CutInParts::applies(score));
      Cut cut;
      CutInParts parts(score, cut);
      parts.cut_to_pen(9255 + 3000);
      ASSERT_FALSE(parts.done());
      ASSERT_FALSE(cut.pieces.empty());
      EXPECT_GE(cut.pieces.back().pen, 9255 + 1500);
      int stretches = 0;
      while (!parts.done()) {
        // What is cut so far begins the whole cut and ends with a whole bar.
        ASSERT_LE(cut.pieces.size(), whole.pieces.size());
        EXPECT_TRUE(std::equal(cut.pieces.begin(), cut.pieces.end(), whole.pieces.begin()));
        EXPECT_TRUE(
            std::equal(cut.bar_lines.begin(), cut.bar_lines.end(), whole.bar_lines.begin()));
        EXPECT_EQ(cut.bar_lines.size(), cut.pieces.back().bar + 1u);
        const std::size_t elements = parts.cut_elements();
        EXPECT_EQ(whole.pieces[cut.pieces.size()].element, elements);
        parts.cut_pieces(slice);
        ++stretches;
      }
      EXPECT_EQ(parts.cut_elements(), score.elements.size());
      EXPECT_GT(stretches, slice == 500 ? 1 : 20);
      expect_same_cut(cut, whole);
      EXPECT_TRUE(cut.plain);
      EXPECT_EQ(cut.time, whole.time);
      EXPECT_EQ(cut.tonina, whole.tonina);
      EXPECT_EQ(cut.predtakt, whole.predtakt);
    }
  }
}

// A score that would draw too much is refused on the way, as the whole cut refuses it; words,
// chords and repeat marks are not cut in parts.
TEST(CutInParts, RefusesWhatTheWholeCutRefuses) {
  Score huge = mixed(200, 4, 4, 2);
  for (std::size_t i = 150; i < 160; ++i) huge.elements[i].delka = 4'000'000;
  EXPECT_THROW(cut_partial(huge), RenderError);
  Cut cut;
  CutInParts parts(huge, cut);
  parts.cut_to_pen(12000);
  EXPECT_THROW(parts.cut_rest(), RenderError);
  EXPECT_TRUE(parts.done());

  Score bad = mixed(40, 4, 4, 2);
  bad.takt = 0;
  EXPECT_THROW(CutInParts(bad, cut), RenderError);

  Score song = mixed(40, 4, 4, 2);
  song.elements[30].text.set_slabika("la");
  EXPECT_FALSE(CutInParts::applies(song));
  Score repeats = mixed(40, 4, 4, 2);
  repeats.elements[30].volta = 2;
  EXPECT_FALSE(CutInParts::applies(repeats));
}

}  // namespace
}  // namespace ruvy
