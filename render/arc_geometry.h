#pragma once

#include <optional>

namespace ruvy {

// Geometry the backends share for the canvas's arcs (angles in radians, counter-clockwise
// on screen, 0 pointing right, y downward).

// The counter-clockwise sweep from `start` to `end`, in [0, 2 pi]; a full turn when the angles
// differ by a whole number of turns but are not equal.
double arc_sweep(double start, double end);

// A tie engraved as a crescent: the arc as given outside and, inside, a flatter arc through the
// same two ends, `thickness` in from the middle. The inner arc runs from the outer arc's end back
// to its start. Nothing for arcs that are longer than a half turn, or too flat or too short for
// the thickness: those are drawn as a plain stroke.
struct InnerArc {
  double x = 0, y = 0, radius = 0, start = 0, sweep = 0;
};
std::optional<InnerArc> crescent_inner(double x, double y, double radius, double start,
                                       double sweep, double thickness);

}  // namespace ruvy
