#pragma once

#include <cstdint>
#include <vector>

namespace ruvy {

// How much of each pixel a shape covers, 0 to 255, over the pixels of its box. Pixel (i, j)
// is the square [i, i + 1) x [j, j + 1); the shapes are in that coordinate system, y downward.
// The coverage is the exact area of the pixel inside the shape's outline, which follows the
// curves to within a hundredth of a pixel. Both raster backends (the window and the grey PNG
// canvas) paint discs and arcs from these masks, so they come out the same in both.
struct CoverageMask {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> alpha;  // rows top to bottom

  std::uint8_t at(int x, int y) const {
    return alpha[static_cast<std::size_t>(y - top) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x - left)];
  }
};

// A filled disc.
CoverageMask disc_coverage(double cx, double cy, double radius);

// The stroke of an arc `pen` pixels wide with square ends (each end goes on half the pen's
// width along the arc's direction). Angles in radians, counter-clockwise on screen, 0 pointing
// right; `sweep` counter-clockwise from `start`, a whole turn or more being a closed ring.
// The ends must not reach round to overlap each other (a sweep short of a turn by less than
// pen / radius), nor the pen be wider than the circle: there the overlap counts twice.
CoverageMask arc_coverage(double cx, double cy, double radius, double start, double sweep,
                          double pen = 1);

}  // namespace ruvy
