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
#include "tests/song_marks.h"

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

using ruvy::testing::expect_same_marks;

void expect_same_cut(const Cut& got, const Cut& want) {
  EXPECT_EQ(got.pieces, want.pieces);
  EXPECT_EQ(got.bar_lines, want.bar_lines);
  EXPECT_EQ(got.end, want.end);
  EXPECT_EQ(got.drawn_items, want.drawn_items);
  EXPECT_EQ(got.error, want.error);
  EXPECT_EQ(got.repeats, want.repeats);
  EXPECT_EQ(got.endings, want.endings);
  EXPECT_EQ(got.has_syllables, want.has_syllables);
  EXPECT_EQ(got.has_chords, want.has_chords);
  expect_same_marks(got.marks, want.marks);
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

// A song: syllables on most notes (hyphens, extenders, long words that push the notes apart), a
// chord now and then, and a repeat with two endings.
Score song(std::size_t n, std::int16_t takt, std::int8_t unit, std::uint32_t seed, bool words,
           bool repeats) {
  static const char* const kSyllables[] = {"la-", "li", "Há-", "ja", "_", "dlouhé-slovíčko"};
  static const char* const kChords[] = {"C", "G7", "Ami", "D/Fis"};
  Score score = mixed(n, takt, unit, seed);
  for (std::size_t i = 0; i < n && words; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t r = seed >> 8;
    Element& e = score.elements[i];
    if (e.is_note != 0 && r % 7 != 0) e.text.set_slabika(kSyllables[r / 7 % 6]);
    if (r % 3 == 0) e.text.set_akord(kChords[r / 3 % 4]);
  }
  if (repeats) {
    score.elements[n / 4].repetice = kRepeatStart;
    score.elements[n / 2].repetice = kRepeatEnd;
    for (std::size_t i = n / 2 - 2; i <= n / 2; ++i) score.elements[i].volta = 1;
    for (std::size_t i = n / 2 + 1; i <= n / 2 + 3; ++i) score.elements[i].volta = 2;
    score.elements[3 * n / 4].repetice = kRepeatStart | kRepeatEnd;
  }
  return score;
}

const Edit kMarkEdits[] = {
    {"syllable", [](Score& s, std::size_t i) { set_syllable(s, i, "nové-"); }, 1, 1},
    {"long_syllable", [](Score& s, std::size_t i) { set_syllable(s, i, "předlouhé"); }, 1, 1},
    {"extender", [](Score& s, std::size_t i) { set_syllable(s, i, "_"); }, 1, 1},
    {"no_syllable", [](Score& s, std::size_t i) { set_syllable(s, i, ""); }, 1, 1},
    {"chord", [](Score& s, std::size_t i) { set_chord(s, i, "Fmi7"); }, 1, 1},
    {"no_chord", [](Score& s, std::size_t i) { set_chord(s, i, ""); }, 1, 1},
    {"repeat_start", [](Score& s, std::size_t i) { toggle_repeat(s, i, kRepeatStart); }, 1, 1},
    {"repeat_end", [](Score& s, std::size_t i) { toggle_repeat(s, i, kRepeatEnd); }, 1, 1},
    {"first_ending", [](Score& s, std::size_t i) { toggle_volta(s, i, i, 1, i); }, 1, 1},
    {"second_ending", [](Score& s, std::size_t i) { toggle_volta(s, i, i, 2, i); }, 1, 1},
    {"sung_copy",
     [](Score& s, std::size_t i) {
       Element e = testing::note(2, 11);
       e.text.set_slabika("tra-");
       e.text.set_akord("E7");
       insert_after(s, i, e);
     },
     0, 1},
};

// Every edit, marks too, anywhere in songs and repeated tunes: the cut made again in part is the
// cut of the whole edited score, syllables, chords, repeat signs and endings included.
TEST(Recut, SongsAndRepeatsAreCutAgainInPartAsAWholeCutHasThem) {
  struct Tune {
    std::int16_t takt;
    std::int8_t unit, tonina;
    std::int16_t predtakt;
    bool words, repeats;
  };
  const Tune tunes[] = {{4, 4, 0, 0, true, false},
                        {3, 4, -3, 2, true, true},
                        {6, 8, 2, 0, false, true},
                        {2, 2, 0, 0, true, true},
                        {4, 4, 5, 3, false, false}};
  std::vector<Edit> edits(std::begin(kEdits), std::end(kEdits));
  edits.insert(edits.end(), std::begin(kMarkEdits), std::end(kMarkEdits));
  int recut_count = 0, cases = 0;
  for (const Tune& t : tunes) {
    for (std::uint32_t seed : {2u, 9u}) {
      Score before = song(96, t.takt, t.unit, seed, t.words, t.repeats);
      before.tonina = t.tonina;
      before.predtakt = t.predtakt;
      const Cut old = cut_into_bars(before);
      for (const Edit& edit : edits) {
        for (std::size_t i = 0; i < 96; i += 5) {
          SCOPED_TRACE(std::string(edit.name) + " at " + std::to_string(i) + " in " +
                       std::to_string(t.takt) + "/" + std::to_string(t.unit) + " seed " +
                       std::to_string(seed));
          Score after = before;
          edit.apply(after, i);
          Cut cut = old;
          ++cases;
          const auto made = recut(cut, after, first_changed(edit, i), edit.removed, edit.inserted);
          if (!made) {
            expect_same_cut(cut, old);  // left as it was
            continue;
          }
          ++recut_count;
          expect_same_cut(cut, cut_into_bars(after));
          if (::testing::Test::HasFailure()) return;
          // And once more on the cut made in part.
          Score again = after;
          step_note(again, (i * 7 + 3) % again.elements.size(), 1);
          const auto twice = recut(cut, again, (i * 7 + 3) % again.elements.size(), 1, 1);
          ASSERT_TRUE(twice);
          expect_same_cut(cut, cut_into_bars(again));
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
  EXPECT_EQ(recut_count, cases);
}

// Where the words are few, a syllable given or taken away far before the next ones: the "_"
// after it still holds the syllable before it over, the hyphen still reaches the next one.
TEST(Recut, ASyllableFarFromTheNextHoldsOverAndHyphensOnAsAWholeCutHasIt) {
  Score before = mixed(60, 4, 4, 8);
  for (std::size_t i = 0; i < 60; i += 4) before.elements[i].text.set_akord("G7");
  for (std::size_t i = 0; i < 60; ++i) before.elements[i].is_note = 1;
  before.elements[40].text.set_slabika("_");
  before.elements[41].text.set_slabika("_");
  before.elements[42].delka = 12;  // held over a bar line
  before.elements[42].text.set_slabika("_");
  before.elements[50].text.set_slabika("ko");
  before.elements[56].text.set_slabika("_");  // after the last syllable
  before.elements[58].text.set_slabika("_");
  for (const char* syllable : {"la-", "la", "", "_"}) {
    for (const std::size_t at : {std::size_t{2}, std::size_t{5}, std::size_t{20}, std::size_t{38},
                                 std::size_t{45}, std::size_t{52}, std::size_t{55}}) {
      for (const int sung : {0, 1, 2}) {
        SCOPED_TRACE(std::string(syllable) + " at " + std::to_string(at) +
                     (sung == 1   ? " after a syllable"
                      : sung == 2 ? " as the only one"
                                  : ""));
        Score edited = before;
        if (sung == 1) edited.elements[at].text.set_slabika("pre-");
        if (sung == 2) edited.elements[50].text.set_slabika("_");  // no syllable but extenders
        const Cut old = cut_into_bars(edited);
        Score after = edited;
        set_syllable(after, at, syllable);
        Cut cut = old;
        ASSERT_TRUE(recut(cut, after, at, 1, 1));
        expect_same_cut(cut, cut_into_bars(after));
      }
    }
  }
}

// A pitch edit deep in a long song cuts a few bars, not the song.
TEST(Recut, APitchEditInALongSongCutsOnlyItsOwnBars) {
  const Score before = song(20000, 3, 4, 4, true, true);
  Cut cut = cut_into_bars(before);
  Score after = before;
  step_note(after, 10001, 1);
  const auto made = recut(cut, after, 10001, 1, 1);
  ASSERT_TRUE(made);
  EXPECT_LT(made->last - made->first, 100u) << "of " << cut.pieces.size();
  expect_same_cut(cut, cut_into_bars(after));
}

// The first syllable, chord, repeat mark or ending of a plain score, even on an element that
// draws nothing, is cut in part too.
TEST(Recut, TheFirstWordsOrRepeatMarkOfAPlainScore) {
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
    Cut edited = cut;
    ASSERT_TRUE(recut(edited, after, 30, 1, 1));
    expect_same_cut(edited, cut_into_bars(after));
    Score inserted = before;
    Element silent;  // no length: no piece of its own
    mark(silent);
    inserted.elements.insert(inserted.elements.begin() + 20, silent);
    ASSERT_TRUE(recut(cut, inserted, 20, 0, 1));
    expect_same_cut(cut, cut_into_bars(inserted));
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
      EXPECT_FALSE(cut.song_text || cut.repeat_marks);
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
