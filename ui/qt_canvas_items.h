#pragma once

#include <cstdint>

namespace ruvy {

// Items wider than this many pixels (the staff lines) are kept out of the x index.
inline constexpr int kWideItemPx = 2048;

// One entry of the Qt canvas's display list as the exporters see it, already in pixels (the
// canvas keeps a more compact form).
//
// Pixel rule: twip coordinate t lies in pixel round(t / 15) (halves round up), and pixel i
// covers paint coordinates [i, i + 1), so its centre is at i + 0.5. Lines and image corners
// snap to the pixel of their point; discs and arcs keep the exact point, t / 15 + 0.5.
struct CanvasItem {
  enum class Kind : std::uint8_t { Image, Line, Disc, Arc };
  Kind kind = Kind::Line;
  // Bounding box in pixels, right and bottom exclusive.
  int left = 0, top = 0, right = 0, bottom = 0;
  // Image: unused. Line: end pixels (a, b) and (c, d). Disc: centre (a, b), radius c.
  // Arc: centre (a, b), radius c, start angle d and counter-clockwise span e, in radians.
  double a = 0, b = 0, c = 0, d = 0, e = 0;
  int image = -1;  // Image: index into the canvas's loaded images
};

// Twips to the pixel that holds them.
int twips_to_px(double twips);
// Twips to a paint coordinate (pixel centres at whole twips / 15).
double twips_to_paint(double twips);

}  // namespace ruvy
