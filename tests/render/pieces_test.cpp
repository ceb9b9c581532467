/*
 * Checks how a score is cut into pieces at bar lines, and that the drawing agrees with that cut. A
 * table of scores runs through cut_into_bars, which returns pieces, bar lines and the end pen
 * together, and through each_piece, which hands the pieces to a callback. The remaining tests
 * compare the cut's item count with the calls a RecordingCanvas collects, push the pen out of
 * range, and match recorded arcs to neighbouring pieces.
 */
#include "render/pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/layout.h"
#include "render/painter.h"
#include "render/recording_canvas.h"
#include "tests/melody.h"

namespace ruvy {
namespace {

using testing::note;
using testing::rest;
using testing::score_of;

// A piece as "element:bar value[.][~] @pen": the dot, and a tie to the next piece.
std::string text(const Piece& p) {
  return std::to_string(p.element) + ":" + std::to_string(p.bar) + " " + (p.note ? "n" : "r") +
         std::to_string(p.value) + (p.dotted ? "." : "") + (p.tie_next ? "~" : "") + " @" +
         std::to_string(p.pen);
}

struct CutCase {
  const char* name;
  Score score;
  std::vector<std::string> pieces;
  std::vector<std::int32_t> bar_lines;
  // Where the pen stops after the last piece. If that piece fills its bar, this is 200 past the
  // closing line: four quarters put the line at 2250 and the end at 2450.
  std::int32_t end;
};

// gtest finds this through the argument's type, so it must stay in the namespace of CutCase;
// failures then show the case by name.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class Cuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cuts, AsData) {
  const CutCase& c = GetParam();
  const Cut cut = cut_into_bars(c.score);
  std::vector<std::string> pieces;
  for (const Piece& p : cut.pieces) pieces.push_back(text(p));
  EXPECT_EQ(pieces, c.pieces);
  EXPECT_EQ(cut.bar_lines, c.bar_lines);
  EXPECT_EQ(cut.end, c.end);
  EXPECT_FALSE(cut.error);
  // The same pieces one by one, none kept.
  std::vector<std::string> one_by_one;
  each_piece(c.score, [&](const Piece& p) { one_by_one.push_back(text(p)); });
  EXPECT_EQ(one_by_one, c.pieces);
}

// A duration of 2 is a quarter, so 3/4 holds 6: the 14 that follows a 2 is split 4 + 6 + 4. A note
// at pitch 4 moves the pen by 375, one at pitch 21 by 525. In the last case the empty slot and the
// -2 give no pieces, yet the -2 still counts in the bar: -2 + 10 = 8 fills 4/4, so both pieces of
// the 10 stay in bar 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Cuts,
    ::testing::Values(CutCase{"four_quarters",
                              score_of(4, {note(2, 4), note(2, 4), note(2, 4), note(2, 4)}),
                              {"0:0 n2 @750", "1:0 n2 @1125", "2:0 n2 @1500", "3:0 n2 @1875"},
                              {2250},
                              2450},
                      CutCase{"whole_note_in_three_four",
                              score_of(3, {note(8, 4)}),
                              {"0:0 n4.~ @750", "0:1 n2 @1325"},
                              {1125},
                              1700},
                      // Cut over two bar lines: every neighbouring pair tied, bars counted on.
                      CutCase{"note_over_two_bar_lines",
                              score_of(3, {note(2, 21), note(14, 21)}),
                              {"0:0 n2 @750", "1:0 n4~ @1275", "1:1 n4.~ @2000", "1:2 n4 @2725"},
                              {1800, 2525},
                              3250},
                      CutCase{"breakdown_of_seventeen",
                              score_of(12, {note(17, 4)}),
                              // After the two digits of 12/4.
                              {"0:0 n8~ @900", "0:0 n8~ @1275", "0:0 n1 @1650"},
                              {},
                              2025},
                      CutCase{"pickup_bar_first",
                              [] {
                                Score s = score_of(3, {note(2, 4), note(6, 4), note(4, 4)});
                                // The first bar closes after 2 instead of 6, so the 6 that follows
                                // fits bar 1 whole, as one untied dotted piece.
                                s.predtakt = 2;
                                return s;
                              }(),
                              {"0:0 n2 @750", "1:1 n4. @1325", "2:2 n4 @1900"},
                              {1125, 1700},
                              2275},
                      CutCase{"rests_never_tie",
                              score_of(3, {rest(2), rest(16)}),
                              {"0:0 r2 @750", "1:0 r4 @930", "1:1 r4. @1310", "1:2 r4. @1780"},
                              {1110, 1580, 2050},
                              2250},
                      CutCase{"zero_slot_and_negative_duration",
                              score_of(4, {Element{}, note(-2, 4), note(10, 4)}),
                              {"2:0 n8~ @750", "2:0 n2 @1125"},
                              {1500},
                              1700}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cut, DrawnItemsCountEveryCall) {
  // The 14 is tied over two bar lines, and the rest of 3 is split 2 + 1 over a third.
  const Score score = score_of(3, {note(2, 0), note(14, 21), rest(3)});
  const Cut cut = cut_into_bars(score);
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  vykresli(canvas, score, "/app");
  EXPECT_EQ(cut.drawn_items, canvas.drawn().size());
}

TEST(Cut, PenPastTheRangeEndsTheCutEarly) {
  // At 525 a note, 4,100,000 notes need about 2,152,500,000, just past the 32-bit maximum of
  // 2,147,483,647. At 375 a note they would still fit, so the pitch matters here.
  const Score score = score_of(32767, std::vector<Element>(4'100'000, note(8, 21)));
  const Cut cut = cut_partial(score);
  ASSERT_TRUE(cut.error);
  EXPECT_EQ(*cut.error, kTooLongMessage);
  EXPECT_EQ(cut.end, cut.pieces.back().pen);
  EXPECT_THROW(cut_into_bars(score), RenderError);
  EXPECT_THROW(each_piece(score, [](const Piece&) {}), RenderError);
}

// The drawing: one tie per pair of neighbouring pieces of a note, each between its two heads,
// flat, and inside the canvas.
TEST(Ties, OnePerPairBetweenTheHeads) {
  struct Case {
    std::int16_t takt;
    Element element;
  };
  // In 12/4 the splits come from the note values alone, in the last two cases from bar lines too:
  // 9 in 1/4 becomes 2 + 2 + 2 + 2 + 1, with four ties. Pitches 13 and 14 sit on either side of
  // the change in tie direction.
  for (const Case& c : {Case{12, note(3, 4)}, Case{12, note(5, 4)}, Case{12, note(9, 21)},
                        Case{12, note(16, 14)}, Case{12, note(17, 0)}, Case{12, note(20, 26)},
                        Case{3, note(14, 13)}, Case{1, note(9, 24)}}) {
    const Score score = score_of(c.takt, {c.element});
    RecordingCanvas canvas{RecordingCanvas::Images::skip};
    vykresli(canvas, score, "/app");
    const Cut cut = cut_into_bars(score);
    std::vector<ArcEnds> ties;
    for (const DrawCall& call : canvas.drawn()) {
      if (const auto* arc = std::get_if<rec::Arc>(&call)) ties.push_back(arc_ends(*arc));
    }
    const std::string label = std::to_string(c.element.delka) + " in " + std::to_string(c.takt);
    // Must stop the test on a mismatch, since the loop below reads piece i + 1 for each tie.
    ASSERT_EQ(ties.size(), cut.pieces.size() - 1) << label;
    const double sharp = c.element.vyska % 2 != 0 ? kSharpWidth : 0;
    for (std::size_t i = 0; i < ties.size(); ++i) {
      const Piece& from = cut.pieces[i];
      const Piece& to = cut.pieces[i + 1];
      EXPECT_GT(ties[i].x1, from.pen + sharp + 135) << label << " tie " << i;
      EXPECT_LT(ties[i].x1, from.end()) << label << " tie " << i;
      EXPECT_LT(ties[i].x2, to.pen) << label << " tie " << i;
      EXPECT_GT(ties[i].x2, to.pen - 50) << label << " tie " << i;
      EXPECT_LE(ties[i].height, 90) << label;
      EXPECT_EQ(ties[i].up, c.element.vyska >= 14) << label;
      // y grows downwards, so an upward tie peaks at a smaller y than its ends.
      const double peak = ties[i].y1 + (ties[i].up ? -ties[i].height : ties[i].height);
      EXPECT_GT(peak, 0) << label;
      EXPECT_LT(peak, kCanvasHeight) << label;
    }
  }
}

}  // namespace
}  // namespace ruvy
