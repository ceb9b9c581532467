// Beams: which eighths are joined, and how their stems and beam lie.
#include "render/beams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "render/pages.h"
#include "render/recording_canvas.h"
#include "tests/melody.h"

namespace ruvy {
namespace {

using testing::note;
using testing::rest;
using testing::score_of;
using testing::with_unit;

// The parts as letters, a space between bars: b(egin), m(iddle), e(nd), '.' for none.
std::string parts_text(const Score& score) {
  const Cut cut = cut_into_bars(score);
  const std::vector<BeamPart> parts = beam_parts(cut);
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && cut.pieces[i].bar != cut.pieces[i - 1].bar) text += ' ';
    text += ".bme"[static_cast<int>(parts[i])];
  }
  return text;
}

Score eighths(int count, std::int16_t takt, std::int8_t unit) {
  return with_unit(
      unit, score_of(takt, std::vector<Element>(static_cast<std::size_t>(count), note(1, 9))));
}

TEST(BeamParts, BarsOfEighthsAreBeamedByTheMetersGroups) {
  struct Case {
    std::int16_t takt;
    std::int8_t unit;
    const char* want;  // two bars of eighths
  };
  for (const Case c : {
           Case{2, 4, "bebe bebe"},
           Case{3, 4, "bebebe bebebe"},
           Case{4, 4, "bmmebmme bmmebmme"},  // the halves, as LilyPond beams them
           Case{5, 4, "bebebebebe bebebebebe"},
           Case{7, 4, "bebebebebebebe bebebebebebebe"},
           Case{2, 2, "bmmebmme bmmebmme"},  // the half-note beats
           Case{3, 8, "bme bme"},
           Case{6, 8, "bmebme bmebme"},
           Case{9, 8, "bmebmebme bmebmebme"},
           Case{12, 8, "bmebmebmebme bmebmebmebme"},
           Case{5, 8, "bmebe bmebe"},
           Case{7, 8, "bebebme bebebme"},
           Case{4, 8, "bebe bebe"},
       }) {
    const int bar = c.takt * 8 / c.unit;
    SCOPED_TRACE(std::to_string(c.takt) + "/" + std::to_string(c.unit));
    EXPECT_EQ(parts_text(eighths(2 * bar, c.takt, c.unit)), c.want);
  }
}

TEST(BeamParts, RestsLongerValuesAndBarLinesEndABeamALoneEighthKeepsItsFlag) {
  struct Case {
    const char* name;
    Score score;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"a rest inside a group",
       score_of(4, {note(1), note(1), rest(1), note(1), note(1), note(1), note(1), note(1)}),
       "be..bmme"},
      {"a rest first, three beamed after it",
       score_of(4, {rest(1), note(1), note(1), note(1), note(4)}), ".bme."},
      {"a quarter between", score_of(4, {note(1), note(2), note(1), note(4)}), "...."},
      {"lone eighths in 2/4", score_of(2, {rest(1), note(1), note(1), note(1)}), "..be"},
      {"a tied eighth over the bar line beams on both sides",
       score_of(4, {note(2), note(2), note(2), note(1), note(2), note(1), note(4), note(2)}),
       "...be be.."},
      {"an upbeat of three eighths in 6/8",
       with_unit(8,
                 [] {
                   Score s = score_of(6, std::vector<Element>(9, note(1)));
                   s.predtakt = 3;
                   return s;
                 }()),
       "bme bmebme"},
      {"an upbeat of one eighth in 4/4",
       [] {
         Score s = score_of(4, std::vector<Element>(9, note(1)));
         s.predtakt = 1;
         return s;
       }(),
       ". bmmebmme"},
      {"dotted quarter and eighth in 6/8",
       with_unit(8, score_of(6, {note(3), note(1), note(1), note(1)})), ".bme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parts_text(c.score), c.want);
  }
}

// Heads by pitch code, a piece's room apart.
std::vector<BeamNote> heads(std::initializer_list<int> codes) {
  std::vector<BeamNote> notes;
  double x = 1000;
  for (const int code : codes) {
    notes.push_back({x, 1040 - 22.5 * code, code < kStemDownFrom});
    x += 300;
  }
  return notes;
}

TEST(BeamShape, StemsGoTheWayOfTheNoteFurthestFromTheMiddleLine) {
  struct Case {
    std::initializer_list<int> codes;
    bool up;
  };
  for (const Case& c : {
           Case{{4, 6, 8}, true},      // all below the middle line
           Case{{16, 18, 20}, false},  // all above
           Case{{8, 26}, false},       // a low f, a high a: the a is further
           Case{{0, 16}, true},        // low c is further than d above the middle
           Case{{10, 14}, true},       // equally far: the first note's own way
           Case{{14, 10}, false},
       }) {
    const std::vector<BeamNote> notes = heads(c.codes);
    const BeamShape shape = beam_shape(notes);
    EXPECT_EQ(shape.up, c.up) << notes.front().head_y;
    ASSERT_EQ(shape.stem_end.size(), notes.size());
  }
}

TEST(BeamShape, TheShortestStemIsTheUsualOneTheBeamRisesAtMostASpace) {
  for (const std::initializer_list<int> codes : {std::initializer_list<int>{4, 6, 8, 10},
                                                 {10, 8, 6, 4},
                                                 {2, 16},
                                                 {0, 26},
                                                 {26, 0},
                                                 {18, 18, 18},
                                                 {6, 10, 6},
                                                 {16, 24, 20, 18}}) {
    const std::vector<BeamNote> notes = heads(codes);
    const BeamShape shape = beam_shape(notes);
    SCOPED_TRACE(notes.front().head_y);
    double shortest = 1e9;
    for (std::size_t k = 0; k < notes.size(); ++k) {
      const double length = std::abs(shape.stem_end[k] - notes[k].head_y);
      // Toward the beam's side.
      EXPECT_EQ(shape.stem_end[k] < notes[k].head_y, shape.up) << k;
      shortest = std::min(shortest, length);
    }
    EXPECT_NEAR(shortest, kMinStemLength, 1e-9);
    EXPECT_LE(std::abs(shape.y_right - shape.y_left), kMaxBeamRise + 1e-9);
    // With the melody: up from the first note to the last, down, or flat.
    const double melody = notes.back().head_y - notes.front().head_y;
    const double beam = shape.y_right - shape.y_left;
    EXPECT_TRUE((melody == 0 && beam == 0) || melody * beam > 0 || (beam == 0 && notes.size() > 2))
        << melody << " " << beam;
    // Straight: every stem ends on the line between the beam's ends.
    for (std::size_t k = 0; k < notes.size(); ++k) {
      const double t = (shape.stem_x[k] - shape.left) / (shape.right - shape.left);
      EXPECT_NEAR(shape.stem_end[k], shape.y_left + t * (shape.y_right - shape.y_left), 1e-9);
    }
  }
  // An inner note beyond both ends toward the beam: flat.
  const BeamShape arch = beam_shape(heads({6, 10, 8}));
  EXPECT_TRUE(arch.up);
  EXPECT_EQ(arch.y_left, arch.y_right);
  // A leap of two octaves rises one space, no more.
  const BeamShape leap = beam_shape(heads({0, 26}));
  EXPECT_NEAR(std::abs(leap.y_right - leap.y_left), kMaxBeamRise, 1e-9);
}

TEST(BeamsOnPages, BeamedEighthsAreQuarterHeadsWithStemsToOneBeamLoneOnesKeepTheirFlags) {
  // Rising eighths under the middle line, a lone eighth before a rest, a group above it.
  const Score score =
      score_of(4, {note(1, 4), note(1, 6), note(1, 8), note(1, 10), note(2, 4), note(1, 6), rest(1),
                   note(4, 4), note(1, 22), note(1, 18), note(1, 20), note(1, 16), note(4, 4)});
  RecordingCanvas canvas(RecordingCanvas::Images::skip);
  draw_pages(canvas, score, PageSetup{}, "/app");
  std::vector<std::string> notes;
  std::vector<rec::Polygon> polygons;
  for (const DrawCall& call : canvas.drawn()) {
    if (const auto* p = std::get_if<rec::Picture>(&call)) {
      const std::string path(p->path);
      if (path.starts_with("/app/ruvy/")) notes.push_back(path.substr(10));
    } else if (const auto* polygon = std::get_if<rec::Polygon>(&call)) {
      polygons.push_back(*polygon);
    }
  }
  // Four quarter heads with their stems up, a quarter, the lone eighth with its flag, a half,
  // four quarter heads with their stems down, a half.
  const std::vector<std::string> want = {"2U.bmp", "2U.bmp", "2U.bmp", "2U.bmp",
                                         "2U.bmp", "1U.bmp", "4U.bmp", "2.bmp",
                                         "2.bmp",  "2.bmp",  "2.bmp",  "4U.bmp"};
  EXPECT_EQ(notes, want);
  // Per beamed note a stem drawn on, per group a beam, and the final bar line's block.
  std::size_t beams = 0, stems = 0, blocks = 0;
  for (const rec::Polygon& p : polygons) {
    ASSERT_EQ(p.points.size(), 4u);
    const double width = std::abs(p.points[1].x - p.points[0].x);
    if (width == kStemWidth) {
      ++stems;
    } else if (p.points[0].y != p.points[1].y || width > 300) {
      ++beams;
      // As thick as a beam, at both ends.
      EXPECT_NEAR(std::abs(p.points[2].y - p.points[1].y), kBeamThickness, 1e-9);
      EXPECT_NEAR(std::abs(p.points[3].y - p.points[0].y), kBeamThickness, 1e-9);
    } else {
      ++blocks;
    }
  }
  EXPECT_EQ(stems, 8u);
  EXPECT_EQ(beams, 2u);
  EXPECT_EQ(blocks, 1u);
}

TEST(BeamsOnPages, NoBeamReachesFromOneSystemIntoTheNext) {
  // One bar of 96 eighths in 96/8: groups of three, the bar broken between pieces.
  const Score score = eighths(96, 96, 8);
  const Cut cut = cut_into_bars(score);
  const PageLayout layout = lay_out_pages(cut, PageSetup{});
  ASSERT_GE(layout.pages.front().systems.size(), 3u);
  RecordingCanvas canvas(RecordingCanvas::Images::skip);
  paint_pages(canvas, cut, layout, "", "/app");
  std::size_t beams = 0;
  for (const DrawCall& call : canvas.drawn()) {
    const auto* p = std::get_if<rec::Polygon>(&call);
    if (p == nullptr || std::abs(p->points[1].x - p->points[0].x) == kStemWidth) continue;
    ++beams;
    const double left = p->points[0].x, right = p->points[1].x;
    bool inside = false;
    for (const System& system : layout.pages.front().systems)
      inside = inside || (left >= layout.margin + system.start - 1 &&
                          right <= layout.margin + system.staff_end + 1 &&
                          p->points[0].y > system.top + kSystemTop &&
                          p->points[0].y < system.top + kSystemBottom);
    EXPECT_TRUE(inside) << describe(call);
  }
  // 32 groups, less the final bar line's block, and no group lost to a break but one split.
  EXPECT_GE(beams, 32u);
}

// Each tie the pages draw, in order: 'o' bent over its heads, 'u' under them.
std::string tie_sides(const Cut& cut, const PageLayout& layout) {
  RecordingCanvas canvas(RecordingCanvas::Images::skip);
  paint_pages(canvas, cut, layout, "", "/app");
  std::string sides;
  for (const DrawCall& call : canvas.drawn())
    if (const auto* arc = std::get_if<rec::Arc>(&call))
      sides += (arc->start + arc->end) / 2 < std::numbers::pi ? 'o' : 'u';
  return sides;
}

TEST(BeamsOnPages, ATieBendsAwayFromTheStemsAsDrawnNotAsThePitchAlone) {
  // 4/4: two quarters, the second half beamed with a note tied over the bar line into the
  // next bar's first group, as LilyPond engraves the same music.
  const auto over_the_bar_line = [](std::int16_t group, std::int16_t tied, int tied_length,
                                    bool beamed_after) {
    std::vector<Element> e = {note(2, 0),     note(2, 0),
                              note(1, group), note(1, group),
                              note(1, group), note(static_cast<float>(tied_length), tied)};
    if (beamed_after) {
      for (int k = 0; k < 3; ++k) e.push_back(note(1, group));
      e.push_back(note(4, 0));
    } else {
      e.push_back(note(2, 0));
      e.push_back(note(2, 0));
    }
    return score_of(4, e);
  };
  struct Case {
    const char* name;
    Score score;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"E4 in groups turned down by A5: both stems down, over", over_the_bar_line(24, 4, 2, true),
       "o"},
      {"G5 in groups turned up by C4: both stems up, under", over_the_bar_line(0, 22, 2, true),
       "u"},
      {"E4 in groups of F4: both up, under", over_the_bar_line(6, 4, 2, true), "u"},
      {"A5 in groups of A5: both down, over", over_the_bar_line(24, 24, 2, true), "o"},
      {"E4 beamed down into a quarter with its stem up: by the place, under",
       over_the_bar_line(24, 4, 3, false), "u"},
      {"H4 beamed down into a quarter with its stem up: the middle line, over",
       over_the_bar_line(20, 12, 3, false), "o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cut cut = cut_into_bars(c.score);
    EXPECT_EQ(tie_sides(cut, lay_out_pages(cut, PageSetup{})), c.want);
  }
}

TEST(BeamsOnPages, BothPartsOfATieBrokenByASystemBreakBendAsTheWholeTie) {
  // Bars of E4 tied over every bar line in groups turned down by A5, long enough for breaks.
  std::vector<Element> e(7, note(1, 24));
  for (int bar = 0; bar < 40; ++bar) {
    e.push_back(note(2, 4));
    for (int k = 0; k < 6; ++k) e.push_back(note(1, 24));
  }
  const Score score = score_of(4, e);
  const Cut cut = cut_into_bars(score);
  const PageLayout layout = lay_out_pages(cut, PageSetup{});
  std::size_t systems = 0;
  for (const Page& page : layout.pages) systems += page.systems.size();
  ASSERT_GE(systems, 3u);
  const std::string sides = tie_sides(cut, layout);
  // A tie for every bar line, plus a second part for every break.
  EXPECT_EQ(sides.size(), 40 + systems - 1) << sides;
  EXPECT_EQ(sides, std::string(sides.size(), 'o'));
}

}  // namespace
}  // namespace ruvy
