#include "render/arc_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvy {

double arc_sweep(double start, double end) {
  constexpr double kTurn = 2 * std::numbers::pi;
  double sweep = std::fmod(end - start, kTurn);
  if (sweep < 0) sweep += kTurn;
  if (sweep == 0 && end != start) sweep = kTurn;
  return sweep;
}

std::optional<InnerArc> crescent_inner(double x, double y, double radius, double start,
                                       double sweep, double thickness) {
  radius = std::abs(radius);
  const double chord = 2 * radius * std::sin(sweep / 2);
  const double sagitta = radius * (1 - std::cos(sweep / 2));
  const double inner_sagitta = sagitta - thickness;
  if (!(sweep <= std::numbers::pi && inner_sagitta > 1 && chord > 2 * thickness)) return {};
  InnerArc inner;
  inner.radius = (chord * chord / 4 + inner_sagitta * inner_sagitta) / (2 * inner_sagitta);
  // Its centre lies on the same axis as the outer one, further out from the middle of the arc.
  const double middle = start + sweep / 2;
  const double apex_x = x + (radius - thickness) * std::cos(middle);
  const double apex_y = y - (radius - thickness) * std::sin(middle);
  inner.x = apex_x - inner.radius * std::cos(middle);
  inner.y = apex_y + inner.radius * std::sin(middle);
  const double half = std::asin(std::min(1.0, chord / 2 / inner.radius));
  inner.start = middle + half;
  inner.sweep = -2 * half;
  return inner;
}

}  // namespace ruvy
