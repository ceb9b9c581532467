#include "render/arc_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ruvy {
namespace {

constexpr double kPi = std::numbers::pi;

struct Point {
  double x, y;
};
Point at(double x, double y, double r, double a) {
  return {x + r * std::cos(a), y - r * std::sin(a)};
}

TEST(ArcGeometry, SweepIsCounterClockwiseAndAFullTurnOnlyWhenAsked) {
  struct Case {
    double start, end, sweep;
  };
  for (const Case c : {Case{0, kPi, kPi}, Case{kPi, 2 * kPi, kPi}, Case{kPi, 0, kPi}, Case{1, 1, 0},
                       Case{0, 2 * kPi, 2 * kPi}, Case{0.5, 0.25, 2 * kPi - 0.25}}) {
    EXPECT_NEAR(arc_sweep(c.start, c.end), c.sweep, 1e-12) << c.start << " " << c.end;
  }
}

TEST(ArcGeometry, CrescentSharesTheEndsAndIsThickInTheMiddle) {
  // Flat ties as the painter makes them, above and below, and a half circle.
  struct Case {
    double x, y, r, start, sweep;
  };
  for (const Case c : {Case{1000, 2000, 900, kPi / 2 - 0.3, 0.6},
                       Case{500, -300, 400, 3 * kPi / 2 - 0.4, 0.8}, Case{0, 0, 200, 0, kPi}}) {
    SCOPED_TRACE(c.start);
    const auto inner = crescent_inner(c.x, c.y, c.r, c.start, c.sweep, 14);
    ASSERT_TRUE(inner);
    // The inner arc starts where the outer one ends and ends where it starts.
    const Point outer_end = at(c.x, c.y, c.r, c.start + c.sweep);
    const Point outer_start = at(c.x, c.y, c.r, c.start);
    const Point inner_start = at(inner->x, inner->y, inner->radius, inner->start);
    const Point inner_end = at(inner->x, inner->y, inner->radius, inner->start + inner->sweep);
    EXPECT_NEAR(inner_start.x, outer_end.x, 1e-6);
    EXPECT_NEAR(inner_start.y, outer_end.y, 1e-6);
    EXPECT_NEAR(inner_end.x, outer_start.x, 1e-6);
    EXPECT_NEAR(inner_end.y, outer_start.y, 1e-6);
    // In the middle the two are the thickness apart.
    const double middle = c.start + c.sweep / 2;
    const Point outer_mid = at(c.x, c.y, c.r, middle);
    const Point inner_mid = at(inner->x, inner->y, inner->radius, inner->start + inner->sweep / 2);
    EXPECT_NEAR(std::hypot(outer_mid.x - inner_mid.x, outer_mid.y - inner_mid.y), 14, 1e-6);
  }
}

TEST(ArcGeometry, NoCrescentForLongOrTooFlatArcs) {
  EXPECT_FALSE(crescent_inner(0, 0, 100, 0, 1.5 * kPi, 14));     // past a half turn
  EXPECT_FALSE(crescent_inner(0, 0, 5000, 0, 0.01, 14));         // flatter than the thickness
  EXPECT_FALSE(crescent_inner(0, 0, 10, kPi / 4, kPi / 2, 14));  // shorter than the tips
}

}  // namespace
}  // namespace ruvy
