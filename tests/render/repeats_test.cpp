// Repeat signs and ending brackets: where the cut puts them, how they are drawn on the strip and
// on the pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/layout.h"
#include "render/pages.h"
#include "render/painter.h"
#include "render/pieces.h"
#include "render/recording_canvas.h"
#include "tests/melody.h"
#include "tests/render/fixture.h"

namespace ruvy {
namespace {

using testing::note;
using testing::score_of;

constexpr std::uint8_t S = kRepeatStart, E = kRepeatEnd;

Element marked(Element e, std::uint8_t repetice, std::uint8_t volta = 0) {
  e.repetice = repetice;
  e.volta = volta;
  return e;
}

// A sign as "marks@pen >piece |bar_line", marks as "S", "E" or "SE".
std::string text(const RepeatSign& s) {
  std::string out = (s.marks & S) ? "S" : "";
  if (s.marks & E) out += "E";
  out += "@" + std::to_string(s.pen) + " >" + std::to_string(s.piece);
  if (s.bar_line != kNoBarLine) out += " |" + std::to_string(s.bar_line);
  return out;
}

std::vector<std::string> signs(const Cut& cut) {
  std::vector<std::string> out;
  for (const RepeatSign& s : cut.repeats) out.push_back(text(s));
  return out;
}

TEST(RepeatCut, SignsStandInPlaceOfBarLinesOrOfTheirOwn) {
  struct Case {
    const char* name;
    std::vector<Element> elements;  // in 2/4
    std::vector<std::string> signs;
    std::vector<std::int32_t> pieces;  // pens
    std::vector<std::int32_t> bar_lines;
  };
  for (const Case& c : std::vector<Case>{
           // A start before the first note stands on its own after the time signature; an
           // end at a bar line turns that line, which moves right to make room for the dots.
           {"start_at_the_beginning_end_at_a_bar_line",
            {marked(note(2), S), note(2), note(2), marked(note(2), E)},
            {"S@750 >0", "E@2785 >4 |1"},
            {1025, 1400, 1975, 2350},
            {1775, 2785}},
           // End and start on one bar line: one sign, both ways.
           {"both_on_one_bar_line",
            {note(2), marked(note(2), E), marked(note(2), S), note(2)},
            {"SE@1560 >2 |0"},
            {750, 1125, 1850, 2225},
            {1560, 2600}},
           // Inside a bar: an end, a start, each on its own before the next piece.
           {"inside_a_bar",
            {note(1), marked(note(1), E), note(2), note(1), marked(note(1), S), note(2)},
            {"E@1560 >2", "S@2630 >4"},
            {750, 1125, 1680, 2255, 2905, 3280},
            {2055, 3655}},
           // An end and a start meeting inside a bar are one sign too.
           {"both_inside_a_bar",
            {marked(note(1), E), marked(note(1), S), note(2), marked(note(1), E),
             marked(note(1), S), note(2)},
            {"SE@1165 >1", "SE@2783 >4"},
            {750, 1418, 1793, 2368, 3036, 3411},
            {2168, 3786}},
           // A repeat that ends the score inside a bar.
           {"end_in_an_incomplete_last_bar",
            {note(2), marked(note(1), E)},
            {"E@1560 >2"},
            {750, 1125},
            {}},
       }) {
    const Cut cut = cut_into_bars(score_of(2, c.elements));
    EXPECT_EQ(signs(cut), c.signs) << c.name;
    std::vector<std::int32_t> pens;
    for (const Piece& p : cut.pieces) pens.push_back(p.pen);
    EXPECT_EQ(pens, c.pieces) << c.name;
    EXPECT_EQ(cut.bar_lines, c.bar_lines) << c.name;
  }
}

TEST(RepeatCut, EndingsSpanTheirElementsFromBarLineToBarLine) {
  // |: C D | E F |1. G :|2. A H | c
  const Cut cut = cut_into_bars(score_of(
      2, {marked(note(2, 0), S), note(2, 2), note(2, 4), note(2, 6), marked(note(4, 8), E, 1),
          marked(note(2, 10), 0, 2), marked(note(2, 12), 0, 2), note(4, 14)}));
  ASSERT_EQ(cut.endings.size(), 2u);
  EXPECT_EQ(cut.endings[0], (Ending{4, 4, 1, 2, 1, true}));
  EXPECT_EQ(cut.endings[1], (Ending{5, 6, 2, 3, 2, false}));
  // An ending that starts and stops inside bars has no bar lines to hold to.
  const Cut inside =
      cut_into_bars(score_of(2, {note(1), marked(note(1), 0, 1), marked(note(1), 0, 1), note(1)}));
  ASSERT_EQ(inside.endings.size(), 1u);
  EXPECT_EQ(inside.endings[0], (Ending{1, 2, kNoBarLine, kNoBarLine, 1, true}));
}

TEST(RepeatCut, ASecondEndingAfterAShortFirstStartsItsBarsAgain) {
  // The upbeat completes the short first ending after the jump, so the second ending's time
  // starts where the first one's did.
  const Score score = testing::short_first_ending();
  const Cut cut = cut_into_bars(score);
  std::vector<std::string> bars;  // each piece as "element@bar:value", a tie as "~"
  for (const Piece& p : cut.pieces)
    bars.push_back(std::to_string(p.element) + "@" + std::to_string(p.bar) + ":" +
                   std::to_string(p.value) + (p.tie_next ? "~" : ""));
  EXPECT_EQ(bars, (std::vector<std::string>{"0@0:2", "1@1:2", "2@1:2", "3@1:2", "4@2:2", "5@2:2",
                                            "6@2:2", "7@3:4", "8@4:4", "9@4:2", "10@5:4"}));
  // The first ending's repeat sign is the bar line that closes its short bar.
  ASSERT_EQ(cut.bar_lines.size(), 6u);
  ASSERT_FALSE(cut.repeats.empty());
  EXPECT_EQ(cut.repeats.back().bar_line, 3u);
  EXPECT_EQ(cut.repeats.back().marks, kRepeatEnd);
}

TEST(RepeatCut, AScoreWithoutMarksHasNoSigns) {
  const Cut cut = cut_into_bars(score_of(2, {note(2), note(2), note(2)}));
  EXPECT_TRUE(cut.repeats.empty());
  EXPECT_TRUE(cut.endings.empty());
}

struct Geometry : ::testing::Test {
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  Painter painter{canvas, "/app"};
  std::vector<std::string> drawn() const { return testing::texts(canvas.drawn(), "/app"); }
};

TEST_F(Geometry, AnEndSignIsDotsThinAndThickEndingAtItsPen) {
  painter.repeat_sign(1000, E);
  EXPECT_EQ(drawn(),
            (std::vector<std::string>{"line 919 600 919 950", "disc 865 725 20", "disc 865 815 20",
                                      "polygon 955 600 1000 600 1000 950 955 950"}));
}

TEST_F(Geometry, AStartSignIsThickThinAndDotsFromItsPen) {
  painter.repeat_sign(1000, S);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"polygon 1000 600 1045 600 1045 950 1000 950",
                                               "line 1081 600 1081 950", "disc 1135 725 20",
                                               "disc 1135 815 20"}));
}

TEST_F(Geometry, BothWaysDotsOnBothSidesOfOneThickLine) {
  painter.repeat_sign(1000, S | E);
  EXPECT_EQ(drawn(),
            (std::vector<std::string>{
                "line 941.5 600 941.5 950", "disc 887.5 725 20", "disc 887.5 815 20",
                "polygon 977.5 600 1022.5 600 1022.5 950 977.5 950", "line 1058.5 600 1058.5 950",
                "disc 1112.5 725 20", "disc 1112.5 815 20"}));
}

TEST_F(Geometry, AnEndingBracketWithItsNumberAndHooks) {
  painter.ending_bracket(1000, 3000, 1, true, true);
  EXPECT_EQ(drawn(),
            (std::vector<std::string>{"line 1000 330 3000 330", "line 1000 330 1000 470",
                                      "text 1040 480 180 left 1.", "line 3000 330 3000 470"}));
  canvas.clear();
  painter.ending_bracket(1000, 3000, 2, false, false);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"line 1000 330 3000 330"}));
}

// How many of the drawn calls are texts "1." or "2." and discs of a repeat's dots.
struct Counts {
  int numbers = 0, dots = 0;
};
Counts count(std::span<const DrawCall> calls) {
  Counts c;
  for (const DrawCall& call : calls) {
    if (const auto* t = std::get_if<rec::Text>(&call))
      c.numbers += t->text == "1." || t->text == "2.";
    if (const auto* d = std::get_if<rec::Disc>(&call)) c.dots += d->radius == kRepeatDotRadius;
  }
  return c;
}

Score two_endings() {
  return score_of(2, {marked(note(2, 0), S), note(2, 2), marked(note(4, 8), E, 1),
                      marked(note(4, 10), 0, 2), note(4, 14)});
}

TEST(RepeatDrawing, TheStripDrawsEverySignAndBracket) {
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  draw_score(canvas, two_endings(), "/app");
  const Counts c = count(canvas.drawn());
  EXPECT_EQ(c.numbers, 2);
  EXPECT_EQ(c.dots, 4);
}

TEST(RepeatDrawing, PagesKeepTheRepeatsOwnLastBarLine) {
  // A repeat that ends the piece: its sign stands where the final bar line would.
  Score score = two_endings();
  score.elements.back().repetice = E;
  for (const Score& s : {score, two_endings()}) {
    RecordingCanvas canvas{RecordingCanvas::Images::skip};
    draw_pages(canvas, s, PageSetup{}, "/app");
    const Counts c = count(canvas.drawn());
    EXPECT_EQ(c.numbers, 2);
    EXPECT_EQ(c.dots, s.elements.back().repetice ? 6 : 4);
  }
}

TEST(RepeatDrawing, AnEndingsNumberRisesClearOfTheNotesUnderIt) {
  // Both endings begin with a note of `code`: under the staff, the middle line's with its stem
  // up, a head and a sign over the staff, the highest head; eighths beamed with their stems up.
  struct Case {
    std::int16_t code;
    float value;  // eighths
    bool raised;
  };
  for (const Case c : {Case{8, 2, false}, Case{12, 2, true}, Case{23, 2, true}, Case{26, 2, true},
                       Case{12, 1, true}}) {
    SCOPED_TRACE(c.code);
    // |: C C | the ending's first note, then C4 (eighths, so their group's stems go up) or E4.
    std::vector<Element> e = {marked(note(2, 4), S), note(2, 4)};
    for (const std::uint8_t volta : {1, 2}) {
      e.push_back(marked(note(c.value, c.code), 0, volta));
      for (float at = c.value; at < 4; at += c.value)
        e.push_back(marked(note(c.value, c.value < 2 ? 0 : 4), 0, volta));
      if (volta == 1) e.back().repetice = E;
    }
    const Score score = score_of(2, e);
    RecordingCanvas canvas{RecordingCanvas::Images::skip};
    draw_pages(canvas, score, PageSetup{}, "/app");
    std::vector<rec::Text> numbers;
    std::vector<rec::Picture> notes;
    std::vector<rec::Polygon> beams;
    for (const DrawCall& call : canvas.drawn()) {
      if (const auto* t = std::get_if<rec::Text>(&call); t && (t->text == "1." || t->text == "2."))
        numbers.push_back(*t);
      if (const auto* p = std::get_if<rec::Picture>(&call); p && p->path.starts_with("/app/ruvy/"))
        notes.push_back(*p);
      if (const auto* p = std::get_if<rec::Polygon>(&call)) beams.push_back(*p);
    }
    ASSERT_EQ(numbers.size(), 2u);
    for (const rec::Text& number : numbers) {
      const double right = number.x + serif_text_width(number.text, number.size);
      // Every image (its box) and beam corner under the number lies lower than its baseline.
      for (const rec::Picture& p : notes) {
        if (p.x < right && p.x + 300 > number.x) {
          EXPECT_GT(p.y, number.y) << number.text;
        }
      }
      for (const rec::Polygon& b : beams) {
        for (const Point& corner : b.points) {
          if (corner.x < right && corner.x > number.x - 150) {
            EXPECT_GE(corner.y, number.y + 20) << number.text;
          }
        }
      }
    }
    if (!c.raised) {
      // Unmoved over low notes: where the bracket always stood.
      const PageLayout layout = lay_out_pages(cut_into_bars(score), PageSetup{});
      EXPECT_EQ(numbers[0].y, layout.pages[0].systems[0].top + kEndingNumberY);
    }
  }
}

}  // namespace
}  // namespace ruvy
