#include "cairo/cff_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <vector>

namespace ruvy {
namespace {

// A closed square from (x, y), `side` long, counter-clockwise (y upward) or clockwise.
void add_square(FontOutline& o, double x, double y, double side, bool counter_clockwise) {
  std::vector<FontOutline::Point> corners = {
      {x, y, true}, {x + side, y, true}, {x + side, y + side, true}, {x, y + side, true}};
  if (!counter_clockwise) std::swap(corners[1], corners[3]);
  o.points.insert(o.points.end(), corners.begin(), corners.end());
  o.ends.push_back(static_cast<int>(o.points.size()) - 1);
}

double area(const FontOutline& o, std::size_t contour) {
  const int first = contour == 0 ? 0 : o.ends[contour - 1] + 1, last = o.ends[contour];
  double a = 0;
  for (int i = first; i <= last; ++i) {
    const auto& p = o.points[static_cast<std::size_t>(i)];
    const auto& q = o.points[static_cast<std::size_t>(i == last ? first : i + 1)];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// Contours turned for the non-zero rule: each inside an odd number of others turns against the
// outer ones, whatever way the even-odd path drew them.
TEST(FontOutline, EvenOddContoursAlternateByTheirNesting) {
  struct Case {
    const char* name;
    std::vector<bool> drawn_counter_clockwise;  // outer to inner, nested squares
  };
  for (const Case& c : std::vector<Case>{{"one", {false}},
                                         {"a hole drawn the same way", {true, true}},
                                         {"a hole drawn the other way", {true, false}},
                                         {"an island in a hole", {false, false, false}}}) {
    SCOPED_TRACE(c.name);
    FontOutline o;
    for (std::size_t i = 0; i < c.drawn_counter_clockwise.size(); ++i)
      add_square(o, 100.0 * static_cast<double>(i), 100.0 * static_cast<double>(i),
                 1000 - 200.0 * static_cast<double>(i), c.drawn_counter_clockwise[i]);
    o.orient_even_odd();
    for (std::size_t i = 0; i < o.ends.size(); ++i) EXPECT_EQ(area(o, i) > 0, i % 2 == 0) << i;
  }
  // Side by side, neither inside the other: both outer.
  FontOutline apart;
  add_square(apart, 0, 0, 100, false);
  add_square(apart, 500, 0, 100, true);
  apart.orient_even_odd();
  EXPECT_GT(area(apart, 0), 0);
  EXPECT_GT(area(apart, 1), 0);
}

TEST(FontOutline, NonZeroOutlinesTurnAroundOnlyWhenWoundBackwards) {
  FontOutline o;
  add_square(o, 0, 0, 1000, false);
  add_square(o, 200, 200, 200, true);  // a hole, as the non-zero rule has it
  o.orient_non_zero();
  EXPECT_GT(area(o, 0), 0);
  EXPECT_LT(area(o, 1), 0);
  o.orient_non_zero();
  EXPECT_GT(area(o, 0), 0);
}

// FreeType, which cairo embeds the font through, reads every glyph back: its contours, its
// points at whole units (curves included) and its box.
TEST(CffFont, FreeTypeReadsTheGlyphsBack) {
  FontOutline square, curve;
  add_square(square, -20, -500, 300, true);
  add_square(square, 30, -450, 100, false);
  curve.points = {{0, 0, true},     {100.4, 200, false}, {300, 200, false},
                  {400, 0, true},   {300, -40000, true},  // beyond a short number
                  {0.6, -100, true}};
  curve.ends = {5};
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  const std::string bytes = cff_font("Test", {square, curve, FontOutline{}}, 16000);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                               static_cast<FT_Long>(bytes.size()), 0, &face),
            0);
  EXPECT_EQ(face->num_glyphs, 4);  // .notdef first
  EXPECT_EQ(face->units_per_EM, 1000);
  EXPECT_EQ(face->bbox.yMin, -16000);
  EXPECT_EQ(face->bbox.xMax, 16000);
  char name[16] = {};
  ASSERT_EQ(FT_Get_Glyph_Name(face, 2, name, sizeof name), 0);
  EXPECT_STREQ(name, "g2");

  ASSERT_EQ(FT_Load_Glyph(face, 1, FT_LOAD_NO_SCALE), 0);
  const FT_Outline& s = face->glyph->outline;
  ASSERT_EQ(s.n_contours, 2);
  FT_BBox box;
  FT_Outline_Get_CBox(&s, &box);
  EXPECT_EQ(box.xMin, -20);
  EXPECT_EQ(box.yMin, -500);
  EXPECT_EQ(box.xMax, 280);
  EXPECT_EQ(box.yMax, -200);
  EXPECT_EQ(face->glyph->advance.x, 0);

  ASSERT_EQ(FT_Load_Glyph(face, 2, FT_LOAD_NO_SCALE), 0);
  const FT_Outline& c = face->glyph->outline;
  ASSERT_EQ(c.n_contours, 1);
  ASSERT_EQ(c.n_points, 6);
  const long expected[][2] = {{0, 0}, {100, 200}, {300, 200}, {400, 0}, {300, -32768}, {1, -100}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(c.points[i].x, expected[i][0]) << i;
    EXPECT_EQ(c.points[i].y, expected[i][1]) << i;
  }
  EXPECT_EQ(FT_CURVE_TAG(c.tags[1]), FT_CURVE_TAG_CUBIC);
  EXPECT_EQ(FT_CURVE_TAG(c.tags[3]), FT_CURVE_TAG_ON);

  ASSERT_EQ(FT_Load_Glyph(face, 3, FT_LOAD_NO_SCALE), 0);
  EXPECT_EQ(face->glyph->outline.n_points, 0);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace
}  // namespace ruvy
