#pragma once

#include <cstdint>

#include "render/pixels.h"

namespace ruvy {

// Items wider than this many pixels (the staff lines) are kept out of the x index.
inline constexpr int kWideItemPx = 2048;

// One entry of the Qt canvas's display list as the exporters see it, already in pixels (the
// canvas keeps a more compact form).
// Pixels as render/pixels.h counts them.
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

}  // namespace ruvy
