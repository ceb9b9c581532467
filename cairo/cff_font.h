#pragma once

#include <string>
#include <vector>

namespace ruvy {

// A glyph outline in font units (1000 to the em, y upward), as FreeType keeps one: points, each
// on the outline or a cubic control point (two between on-points), and the index of each
// contour's last point. Every contour is closed and starts on the outline.
struct FontOutline {
  struct Point {
    double x = 0, y = 0;
    bool on = true;
  };
  std::vector<Point> points;
  std::vector<int> ends;

  // Appends another glyph's contours.
  void append(const FontOutline& other);
  // Turns every contour the way its nesting asks, so that the non-zero winding rule a font is
  // filled with gives what the even-odd rule gives (the contours must not cross).
  void orient_even_odd();
  // Turns all contours round when the outline winds the wrong way on the whole, so that it fills
  // under the non-zero rule.
  void orient_non_zero();
};

// A bare CFF font (Type 2 charstrings, 1000 units to the em) holding `glyphs` after its .notdef
// (glyph i of the font is glyphs[i - 1]), each advance 0, named "g1", "g2", ... (names that map
// to no character). Its FontBBox is `reach` units on every side of the origin, so that what uses
// the box to bound a run of glyphs never cuts one off. Coordinates are rounded to whole units.
std::string cff_font(const std::string& name, const std::vector<FontOutline>& glyphs, int reach);

}  // namespace ruvy
