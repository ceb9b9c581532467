#include "render/coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace ruvy {
namespace {

constexpr double kPi = std::numbers::pi;

double ink(const CoverageMask& mask) {
  double sum = 0;
  for (std::uint8_t a : mask.alpha) sum += a;
  return sum / 255;
}

int at_or_zero(const CoverageMask& mask, int x, int y) {
  if (x < mask.left || y < mask.top || x >= mask.left + mask.width || y >= mask.top + mask.height)
    return 0;
  return mask.at(x, y);
}

// The ink is the shape's area: a disc's pi r^2, an arc's stroke (sweep r pen) with a square end
// of half a pen at each end. Rounding each pixel to 1/255 is the only loss.
TEST(CoverageTest, InkIsTheShapesArea) {
  struct Disc {
    double x, y, r;
  };
  for (const Disc& d : {Disc{10.5, 10.5, 1.0}, Disc{3.3, 7.8, 2.6}, Disc{100.25, 50.75, 17.2}}) {
    const CoverageMask mask = disc_coverage(d.x, d.y, d.r);
    const double area = kPi * d.r * d.r;
    EXPECT_NEAR(ink(mask), area, 0.002 * area + 0.02) << d.r;
  }
  struct Arc {
    double x, y, r, start, sweep, pen;
  };
  const Arc arcs[] = {
      {40.5, 40.5, 20, 0, kPi, 1},       // a half circle
      {60.2, 300.7, 280, 1.47, 0.2, 1},  // a long flat tie
      {0.3, 0.6, 6.5, -2.0, 1.3, 1.5},   // across the origin, negative start
      {12.0, 12.0, 5, 0, 2 * kPi, 1},    // a full ring: the caps overlap
      {12.0, 12.0, 5, 0, 7 * kPi, 1},    // more than a turn is a turn
  };
  for (const Arc& a : arcs) {
    const CoverageMask mask = arc_coverage(a.x, a.y, a.r, a.start, a.sweep, a.pen);
    const double sweep = std::min(a.sweep, 2 * kPi);
    const double ring = sweep * a.r * a.pen;
    if (sweep < 2 * kPi) {
      const double area = ring + a.pen * a.pen;
      EXPECT_NEAR(ink(mask), area, 0.002 * area + 0.05) << a.r << " " << a.sweep;
    } else {
      // A closed ring has no ends.
      EXPECT_NEAR(ink(mask), ring, 0.002 * ring + 0.05) << a.r << " " << a.sweep;
    }
  }
}

// Inside the shape a pixel is full, outside it is empty, and a disc is as round one way as the
// other.
TEST(CoverageTest, FullInsideEmptyOutsideAndSymmetric) {
  const CoverageMask disc = disc_coverage(20.5, 20.5, 8);
  EXPECT_EQ(at_or_zero(disc, 20, 20), 255);
  EXPECT_EQ(at_or_zero(disc, 14, 20), 255);
  EXPECT_EQ(at_or_zero(disc, 29, 20), 0);
  EXPECT_EQ(at_or_zero(disc, 13, 13), 0);  // the corner of the box, outside the circle
  for (int y = disc.top; y < disc.top + disc.height; ++y)
    for (int x = disc.left; x < disc.left + disc.width; ++x) {
      EXPECT_EQ(disc.at(x, y), at_or_zero(disc, 40 - x, y)) << x << "," << y;
      EXPECT_EQ(disc.at(x, y), at_or_zero(disc, y, x)) << x << "," << y;
    }

  // The top of a ring of radius 10 around (20.5, 20.5), pen 2: y from 9.5 to 11.5.
  const CoverageMask ring = arc_coverage(20.5, 20.5, 10, kPi / 4, kPi / 2, 2);
  EXPECT_EQ(at_or_zero(ring, 20, 10), 255);
  EXPECT_NEAR(at_or_zero(ring, 20, 9), 128, 2);
  EXPECT_NEAR(at_or_zero(ring, 20, 11), 128, 2);
  EXPECT_EQ(at_or_zero(ring, 20, 12), 0);
  EXPECT_EQ(at_or_zero(ring, 20, 20), 0);  // the centre
}

TEST(CoverageTest, NothingToDrawIsAnEmptyMask) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const CoverageMask masks[] = {
      disc_coverage(5, 5, 0),         arc_coverage(5, 5, 3, 0, 0),   arc_coverage(5, 5, 3, 0, -1),
      arc_coverage(5, 5, 3, 0, 1, 0), disc_coverage(nan, 5, 3),      disc_coverage(5, 5, inf),
      arc_coverage(5, 5, 3, nan, 1),  arc_coverage(5, 5, 3, 0, nan),
  };
  for (const CoverageMask& m : masks) {
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.height, 0);
    EXPECT_TRUE(m.alpha.empty());
  }
}

}  // namespace
}  // namespace ruvy
