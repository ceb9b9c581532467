/*
 * Checks where a musical score's notes, rests, dots, ties and bar lines are drawn, by comparing
 * the calls a recording canvas collected with expected text or geometry. The first tests call the
 * geometry functions and single painter methods directly. The cut-and-paint tests instead send a
 * one-element score through vykresli, drop the clef, time signature and staff lines, and check the
 * remaining calls and the final pen. The last tests place bar lines and pieces at very large pen
 * positions. Call order is part of the expected result, so drawing the same shapes in another
 * order fails the table tests.
 */
#include "render/painter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "render/layout.h"
#include "render/recording_canvas.h"
#include "tests/melody.h"
#include "tests/render/fixture.h"

namespace ruvy {
namespace {

using testing::texts;
using Texts = std::vector<std::string>;

// Pure geometry: no files are read.
struct Geometry : ::testing::Test {
  // Declared before the painter because members are built in declaration order and the painter's
  // constructor takes this canvas.
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  Painter painter{canvas, "/app"};
  // The expected strings hold paths relative to the "/app" root, so the same root given to the
  // painter is passed here.
  Texts drawn() const { return texts(canvas.drawn(), "/app"); }
};

// Tops shrink as pitch rises, since y grows downward. Without an upward stem an even vyska sits at
// 985 - 45 * vyska / 2: 26 gives 400, 14 gives 670. An upward stem starts the image 280 higher, so
// half note 0 is at 705. A sharp raises the top by 100 for whole notes and downward stems (985 to
// 885, 670 to 570), but upward-stem images keep their natural's top, as 0 and 1 show.
TEST(Heights, NoteTops) {
  struct Case {
    int delka, vyska, top;
  };
  for (const Case c : {Case{8, 0, 985},
                       {2, 0, 705},
                       {2, 1, 705},
                       {2, 14, 670},
                       {2, 15, 570},
                       {8, 1, 885},
                       {4, 20, 535},
                       {1, 13, 435},
                       {8, 26, 400},
                       {4, 4, 615}}) {
    EXPECT_EQ(nota_shora(c.delka, c.vyska), c.top) << c.delka << " " << c.vyska;
  }
}

// Each of the four rest values has its own fixed top; a value that has no rest, such as 3, 0 or
// 16, yields 0.
TEST(Heights, RestTops) {
  struct Case {
    int poml, top;
  };
  for (const Case c : {Case{1, 690}, {2, 620}, {4, 720}, {8, 680}, {3, 0}, {0, 0}, {16, 0}}) {
    EXPECT_EQ(pomlka_shora(c.poml), c.top) << c.poml;
  }
}

// A note's width depends on the sharp and not on the value: 375 for a natural, 150 more for a
// sharp. Later tests rely on this when they use the width of a whole note for pieces of every
// value.
TEST(Widths, SharpenedNotesCarryTheSharp) {
  for (int delka : {1, 2, 4, 8}) {
    EXPECT_EQ(nota_sirka(delka, 4), 375);
    EXPECT_EQ(nota_sirka(delka, 21), 525);
    EXPECT_EQ(nota_sirka(delka, 1), 525);
  }
}

// A name is built from an optional '#', the value, and 'U' for an upward stem. The stem turns
// between 13 and 14, which is why both neighbours are here, and a whole note has no 'U' even at
// low pitches.
TEST(ImageNames, SharpValueAndStem) {
  struct Case {
    int delka, vyska;
    const char* name;
  };
  for (const Case c : {Case{2, 3, "#2U.bmp"},
                       {8, 15, "#8.bmp"},
                       {4, 20, "4.bmp"},
                       {1, 13, "#1U.bmp"},
                       {8, 0, "8.bmp"},
                       {1, 14, "1.bmp"},
                       {4, 12, "4U.bmp"}}) {
    EXPECT_EQ(note_image_name(c.delka, c.vyska), c.name) << c.delka << " " << c.vyska;
  }
}

// The returned pen lies 200 past the line's x, and that is where drawing goes on.
TEST_F(Geometry, BarLine) {
  EXPECT_EQ(painter.taktova_cara(750), 950);
  EXPECT_EQ(drawn(), Texts{"line 750 600 750 950"});
}

TEST_F(Geometry, NoteImagesAndLedgerLines) {
  // Ledger lines 45 twips past a 135-twip head, which a sharp pushes 150 to the right.
  struct Case {
    int delka, vyska;
    Texts calls;
  };
  // The cases sit on both sides of each ledger limit: 0 and 1 get a line at 1040 while 2 gets
  // none, and 24 to 26 get one at 500 while 22 and 23 get none. For a natural at 1000 the line
  // runs from 1000 - 45 to 1000 + 135 + 45; for a sharp both ends move by 150, to 1105 and 1330.
  const Case cases[] = {
      {2, 0, {"picture ruvy/2U.bmp 1000 705", "line 955 1040 1180 1040"}},
      {2, 1, {"picture ruvy/#2U.bmp 1000 705", "line 1105 1040 1330 1040"}},
      {2, 2, {"picture ruvy/2U.bmp 1000 660"}},
      {8, 12, {"picture ruvy/8.bmp 1000 715"}},
      {2, 22, {"picture ruvy/2.bmp 1000 490"}},
      {2, 23, {"picture ruvy/#2.bmp 1000 390"}},
      {2, 24, {"picture ruvy/2.bmp 1000 445", "line 955 500 1180 500"}},
      {2, 25, {"picture ruvy/#2.bmp 1000 345", "line 1105 500 1330 500"}},
      {8, 26, {"picture ruvy/8.bmp 1000 400", "line 955 500 1180 500"}},
      {8, 15, {"picture ruvy/#8.bmp 1000 570"}},
  };
  for (const Case& c : cases) {
    // One fixture serves the whole loop, so the previous case's calls must go before drawn() is
    // compared.
    canvas.clear();
    painter.kresli_notu(c.delka, c.vyska, 1000);
    EXPECT_EQ(drawn(), c.calls) << c.delka << " " << c.vyska;
  }
}

TEST_F(Geometry, DotsSitInTheSpaceAtOrAboveTheirHead) {
  // A sharp's dot follows its head, which sits on the natural; a head on a line or a ledger
  // line has its dot half a space higher, so each line and the space above share one height.
  struct Case {
    int vyska;
    double y;
  };
  for (const Case c :
       {Case{0, 995}, Case{1, 995}, Case{2, 995}, Case{4, 905}, Case{5, 905}, Case{6, 905},
        Case{8, 815}, Case{12, 725}, Case{14, 725}, Case{16, 635}, Case{18, 635}, Case{20, 545},
        Case{21, 545}, Case{22, 545}, Case{24, 455}, Case{25, 455}, Case{26, 455}}) {
    canvas.clear();
    painter.kresli_tecku(925, c.vyska);
    // The cast to int matters because std::to_string on a double appends six decimals, which the
    // expected text must not have.
    EXPECT_EQ(drawn(), Texts{"disc 925 " + std::to_string(static_cast<int>(c.y)) + " 20"})
        << c.vyska;
  }
}

TEST_F(Geometry, TiesBowAwayFromTheStems) {
  // The ends sit just outside the heads' centre line: below for stems up, above for stems down.
  painter.kresli_oblouk(750, 1500, 4);
  painter.kresli_oblouk(750, 1800, 21);
  painter.kresli_oblouk(750, 1500, 14);
  painter.kresli_oblouk(750, 1500, 13);
  // The number after "at" is the middle of the chord, (750 + 1500) / 2 = 1125. The expected
  // heights fit 25 + chord / 16, so a chord of 750 gives 71.875; a chord of 1050 would give 90.6
  // but is held at 80. Pitches 13 and 14 pin the side where the bow flips, the same place where
  // the stem turns.
  EXPECT_EQ(
      drawn(),
      (Texts{"arc 750 990 1500 990 down 71.88 at 1125", "arc 750 550 1800 550 up 80 at 1275",
             "arc 750 685 1500 685 up 71.88 at 1125", "arc 750 810 1500 810 down 71.88 at 1125"}));
}

TEST_F(Geometry, TiesStayFlatAndInsideTheCanvas) {
  // Height of the tie over the previous, shorter chord. Chords are listed in rising order so that
  // each height can be required not to fall below it.
  double last = 0;
  for (double chord : {10.0, 150.0, 210.0, 400.0, 800.0, 2000.0, 1e5}) {
    for (int vyska = 0; vyska <= 26; ++vyska) {
      canvas.clear();
      painter.kresli_oblouk(1000, 1000 + chord, vyska);
      const ArcEnds e = arc_ends(std::get<rec::Arc>(canvas.drawn().back()));
      EXPECT_LE(e.height, 90) << chord;
      EXPECT_GE(e.height, last) << chord;
      // An upward bow reaches its far point at y1 - height and a downward one at y1 + height; the
      // smaller and larger of the two y values must both stay on the canvas.
      EXPECT_GT(std::min(e.y1, e.y1 + (e.up ? -e.height : e.height)), 0);
      EXPECT_LT(std::max(e.y1, e.y1 + (e.up ? -e.height : e.height)), kCanvasHeight);
    }
    canvas.clear();
    painter.kresli_oblouk(1000, 1000 + chord, 4);
    last = arc_ends(std::get<rec::Arc>(canvas.drawn().back())).height;
  }
}

// One element alone in a bar long enough to hold it, cut into pieces and painted as every pass
// paints a score: the calls between the clef and the staff, and the pen after the element.
// The calls name their images in the canvas, which the result keeps.
struct Alone {
  // Held by pointer so that the canvas keeps its address when an Alone is moved; the calls refer
  // to images it owns.
  std::unique_ptr<RecordingCanvas> canvas =
      std::make_unique<RecordingCanvas>(RecordingCanvas::Images::skip);
  std::vector<DrawCall> calls;
  std::int32_t pen = 0;
  // The qualified name is needed because this member function hides the free function of the same
  // name.
  Texts texts() const { return testing::texts(calls, "/app"); }
};

// Builds a score with this single element, paints it with vykresli and copies the calls that
// belong to the element. A delka of zero or less leaves no calls and the pen at its starting 750.
Alone cut_and_paint(std::int64_t delka, bool note, int vyska = 0) {
  constexpr std::int16_t kLongBar = 1000;  // beats: no element here reaches its bar line
  const Score score = testing::score_of(kLongBar, {Element{static_cast<float>(delka), note ? 1 : 0,
                                                           static_cast<std::int16_t>(vyska)}});
  Alone alone;
  alone.pen = vykresli(*alone.canvas, score, "/app");
  for (const DrawCall& call : alone.canvas->drawn()) {
    if (const auto* p = std::get_if<rec::Picture>(&call);
        p != nullptr &&
        (p->path.ends_with("/klic.bmp") || p->path.find("/takty/") != std::string::npos))
      continue;
    // Staff lines are recognised as horizontal lines starting at x 0. Ledger lines are horizontal
    // too but start near their note, so they stay in the result.
    if (const auto* l = std::get_if<rec::Line>(&call); l != nullptr && l->x1 == 0 && l->y1 == l->y2)
      continue;  // a staff line
    alone.calls.push_back(call);
  }
  return alone;
}

// One table row: the element's length in eighths and pitch, then the calls and final pen expected.
// Rest rows carry a vyska of 0 that their test doesn't pass on.
struct PaintCase {
  std::int64_t delka;
  int vyska;
  Texts calls;
  std::int32_t pen;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PaintCase; without it a failing case is printed as raw bytes.
void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.delka << " at " << c.vyska; }

class NotePaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(NotePaint, CutAndPaintedFrom750) {
  const PaintCase& c = GetParam();
  const Alone alone = cut_and_paint(c.delka, true, c.vyska);
  EXPECT_EQ(alone.pen, c.pen);
  EXPECT_EQ(alone.texts(), c.calls);
}

// Lengths are cut into pieces of 8, 4, 2 and 1, some dotted. Length 15 becomes a dotted 8 (12) and
// a dotted 2 (3): the pieces start at 750 and 1125 and the pen ends at 1500. Their tie starts 15
// past the dot's edge, 975 + 20 + 15 = 1010, or 15 past the head when there is no dot, 750 + 135 +
// 15 = 900. It ends 15 before the next piece, at 1110. Each tie is drawn after its second piece
// and that piece's dot.
INSTANTIATE_TEST_SUITE_P(
    Table, NotePaint,
    ::testing::Values(
        PaintCase{0, 4, {}, 750}, PaintCase{-3, 4, {}, 750},
        PaintCase{1, 4, {"picture ruvy/1U.bmp 750 615"}, 1125},
        PaintCase{3, 4, {"picture ruvy/2U.bmp 750 615", "disc 925 905 20"}, 1125},
        PaintCase{3,
                  1,
                  {"picture ruvy/#2U.bmp 750 705", "line 855 1040 1080 1040", "disc 1075 995 20"},
                  1275},
        PaintCase{5,
                  4,
                  {"picture ruvy/4U.bmp 750 615", "picture ruvy/1U.bmp 1125 615",
                   "arc 900 990 1110 990 down 38.13 at 1005"},
                  1500},
        PaintCase{6, 18, {"picture ruvy/4.bmp 750 580", "disc 925 635 20"}, 1125},
        // The tie starts past the dot.
        PaintCase{7,
                  4,
                  {"picture ruvy/4U.bmp 750 615", "picture ruvy/2U.bmp 1125 615",
                   "disc 1300 905 20", "arc 900 990 1110 990 down 38.13 at 1005"},
                  1500},
        // The tie ends at the second head's sharp.
        PaintCase{9,
                  21,
                  {"picture ruvy/#8.bmp 750 435", "picture ruvy/#1.bmp 1275 435",
                   "arc 1050 550 1260 550 up 38.12 at 1155"},
                  1800},
        PaintCase{12, 4, {"picture ruvy/8.bmp 750 895", "disc 975 905 20"}, 1125},
        PaintCase{15,
                  4,
                  {"picture ruvy/8.bmp 750 895", "disc 975 905 20", "picture ruvy/2U.bmp 1125 615",
                   "disc 1300 905 20", "arc 1010 990 1110 990 down 31.25 at 1060"},
                  1500},
        PaintCase{19,
                  4,
                  {"picture ruvy/8.bmp 750 895", "picture ruvy/8.bmp 1125 895",
                   "arc 900 990 1110 990 down 38.13 at 1005", "picture ruvy/2U.bmp 1500 615",
                   "disc 1675 905 20", "arc 1275 990 1485 990 down 38.13 at 1380"},
                  1875},
        PaintCase{20,
                  4,
                  {"picture ruvy/8.bmp 750 895", "disc 975 905 20", "picture ruvy/8.bmp 1125 895",
                   "arc 1010 990 1110 990 down 31.25 at 1060"},
                  1500},
        // Beyond the table: whole notes, then the table's 13, each pair tied.
        PaintCase{21,
                  4,
                  {"picture ruvy/8.bmp 750 895", "picture ruvy/8.bmp 1125 895", "disc 1350 905 20",
                   "arc 900 990 1110 990 down 38.13 at 1005", "picture ruvy/1U.bmp 1500 615",
                   "arc 1385 990 1485 990 down 31.25 at 1435"},
                  1875},
        PaintCase{30,
                  18,
                  {"picture ruvy/8.bmp 750 580", "picture ruvy/8.bmp 1125 580",
                   "arc 900 595 1110 595 up 38.13 at 1005", "picture ruvy/8.bmp 1500 580",
                   "disc 1725 635 20", "arc 1275 595 1485 595 up 38.13 at 1380",
                   "picture ruvy/2.bmp 1875 580", "arc 1760 595 1860 595 up 31.25 at 1810"},
                  2250}));

class RestPaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(RestPaint, CutAndPaintedFrom750) {
  const PaintCase& c = GetParam();
  const Alone alone = cut_and_paint(c.delka, false);
  EXPECT_EQ(alone.pen, c.pen);
  EXPECT_EQ(alone.texts(), c.calls);
}

// A plain rest moves the pen by 180 and a dotted one by 270, and rests are never tied here. Length
// 23 is 8, then a dotted 8 (12), then a dotted 2 (3), so the pen ends at 750 + 180 + 270 + 270 =
// 1470. The dot lies 210 past the rest's left edge at y 720, whatever the value.
INSTANTIATE_TEST_SUITE_P(
    Table, RestPaint,
    ::testing::Values(
        PaintCase{0, 0, {}, 750}, PaintCase{-4, 0, {}, 750},
        PaintCase{1, 0, {"picture pomlky/1.bmp 750 690"}, 930},
        PaintCase{3, 0, {"picture pomlky/2.bmp 750 620", "disc 960 720 15"}, 1020},
        PaintCase{4, 0, {"picture pomlky/4.bmp 750 720"}, 930},
        PaintCase{
            7,
            0,
            {"picture pomlky/4.bmp 750 720", "disc 960 720 15", "picture pomlky/1.bmp 1020 690"},
            1200},
        PaintCase{9, 0, {"picture pomlky/8.bmp 750 680", "picture pomlky/1.bmp 930 690"}, 1110},
        PaintCase{
            11,
            0,
            {"picture pomlky/8.bmp 750 680", "picture pomlky/2.bmp 930 620", "disc 1140 720 15"},
            1200},
        PaintCase{15,
                  0,
                  {"picture pomlky/8.bmp 750 680", "disc 960 720 15",
                   "picture pomlky/2.bmp 1020 620", "disc 1230 720 15"},
                  1290},
        // Beyond the table: whole rests while 16 or more remain.
        PaintCase{16, 0, {"picture pomlky/8.bmp 750 680", "picture pomlky/8.bmp 930 680"}, 1110},
        PaintCase{23,
                  0,
                  {"picture pomlky/8.bmp 750 680", "picture pomlky/8.bmp 930 680",
                   "disc 1140 720 15", "picture pomlky/2.bmp 1200 620", "disc 1410 720 15"},
                  1470}));

// Adds up the eighths a breakdown drew: image values, plus half the value before each dot.
std::int64_t eighths_drawn(std::span<const DrawCall> calls) {
  std::int64_t total = 0;
  // Value of the latest picture. A dot adds half of it, so each dot must come after its own
  // picture and before the next one; a dotted 8 and a dotted 2 add up as 8 + 4 + 2 + 1 = 15.
  int last = 0;
  for (const DrawCall& call : calls) {
    if (const auto* picture = std::get_if<rec::Picture>(&call)) {
      const std::string_view name = picture->path.substr(picture->path.rfind('/') + 1);
      // The value is the first digit of the file name, or the second character when a '#' leads,
      // as in "#2U.bmp".
      last = name[name.starts_with('#') ? 1 : 0] - '0';
      total += last;
    } else if (std::holds_alternative<rec::Disc>(call)) {
      total += last / 2;
    }
  }
  return total;
}

// Covers lengths well past the table by checking rules instead of exact calls. Pitch 4 is a
// natural with its stem up and 21 a sharp with its stem down, so both widths and both tie
// directions are used, and neither pitch needs a ledger line.
TEST(CutAndPaint, EveryNoteLengthIsDrawnInFull) {
  for (std::int64_t delka = 1; delka <= 64; ++delka) {
    for (int vyska : {4, 21}) {
      const Alone alone = cut_and_paint(delka, true, vyska);
      const std::int32_t end = alone.pen;
      EXPECT_EQ(eighths_drawn(alone.calls), delka) << delka;
      // Pieces sit side by side; each pair of neighbours gets a tie from just past the first
      // head to just before the second piece (its head, or its sharp).
      const double w = nota_sirka(8, vyska);
      const double head = is_sharp(vyska) ? kSharpWidth : 0;
      int pieces = 0, ties = 0;
      for (const DrawCall& call : alone.calls) {
        if (const auto* picture = std::get_if<rec::Picture>(&call)) {
          // The counter goes up after use, so the first picture is expected at 750 and each later
          // one a full width further on.
          EXPECT_EQ(picture->x, 750 + pieces++ * w) << delka;
        } else if (const auto* arc = std::get_if<rec::Arc>(&call)) {
          ++ties;
          const ArcEnds e = arc_ends(*arc);
          // Left edge of the tie's first piece. The arc comes after the second picture, when
          // pieces has already counted both, hence the minus 2. For length 9 at pitch 21 this is
          // 750, and the next piece starts at 750 + 525 = 1275.
          const double first = 750 + (pieces - 2) * w;
          EXPECT_EQ(ties, pieces - 1) << delka << ": a tie right after its second piece";
          EXPECT_GT(e.x1, first + head + 135) << delka;
          EXPECT_LT(e.x1, first + w) << delka;
          EXPECT_LT(e.x2, first + w) << delka;
          EXPECT_GT(e.x2, e.x1 + 50) << delka;
        }
      }
      EXPECT_EQ(end, 750 + pieces * w) << delka;
      EXPECT_EQ(ties, pieces - 1) << delka;
    }
  }
}

TEST(CutAndPaint, EveryRestLengthIsDrawnInFull) {
  // The temporary Alone lives until the end of the full expression, so the span over its calls
  // stays valid while they are summed.
  for (std::int64_t delka = 1; delka <= 64; ++delka)
    EXPECT_EQ(eighths_drawn(cut_and_paint(delka, false).calls), delka) << delka;
}

TEST_F(Geometry, PenPositionsBeyond32BitsFail) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // A try block rather than EXPECT_THROW, because the message is checked as well. FAIL returns
  // from the test, so nothing after it runs if no error comes.
  try {
    painter.taktova_cara(kMax - 100);
    FAIL() << "no error";
  } catch (const RenderError& e) {
    EXPECT_STREQ(e.what(), kTooLongMessage);
  }
  // The line at kMax - 100 is already drawn when the move of 200 overflows; the error comes after
  // the drawing, not before.
  EXPECT_EQ(drawn(), Texts{"line 2147483547 600 2147483547 950"});

  // Two tied whole notes painted as a pass paints pieces: the first still fits; the pen after
  // the second fails once it and its tie are drawn, and reach says how far the drawing got.
  canvas.clear();
  // Leaves room for one whole note of 375 but not two: the first ends 125 below the limit and the
  // second would end 250 above it.
  const std::int32_t start = kMax - 500;
  Piece first;
  first.note = true;
  first.vyska = first.shown = 4;
  first.value = 8;
  first.tie_next = true;
  first.pen = start;
  painter.paint_piece(first);
  Piece second = first;
  // The copy brings along the first piece's tie flag, which has to be cleared because no piece
  // follows the second.
  second.tie_next = false;
  second.pen = painter.advance(first.end());
  painter.paint_piece(second);
  painter.tie(first, second);
  EXPECT_THROW(painter.advance(second.end()), RenderError);
  EXPECT_EQ(drawn().size(), 3u);
  // This is the second piece's own pen, as the failed advance left reach unchanged. It also lies
  // below the earlier bar line at kMax - 100, so that failed call did not raise it either.
  EXPECT_EQ(painter.reach(), start + 375);
}

// The three positions pass the signed 16-bit limit (32700 + 200 = 32900, above 32767) and then the
// unsigned one (70000, above 65535), and each must come out exact in both the pen and the recorded
// calls.
TEST_F(Geometry, PositionsPast16BitsAreFine) {
  EXPECT_EQ(painter.taktova_cara(32700), 32900);
  Piece whole;
  whole.note = true;
  whole.vyska = whole.shown = 4;
  whole.value = 8;
  whole.pen = 40000;
  painter.paint_piece(whole);
  EXPECT_EQ(painter.advance(whole.end()), 40375);
  // A piece whose note flag is left unset is painted as a rest, so no pitch is given.
  Piece dotted_rest;
  dotted_rest.value = 8;
  dotted_rest.dotted = true;
  dotted_rest.pen = 70000;
  painter.paint_piece(dotted_rest);
  EXPECT_EQ(painter.advance(dotted_rest.end()), 70270);
  EXPECT_EQ(drawn(), (Texts{"line 32700 600 32700 950", "picture ruvy/8.bmp 40000 895",
                            "picture pomlky/8.bmp 70000 680", "disc 70210 720 15"}));
}

}  // namespace
}  // namespace ruvy
