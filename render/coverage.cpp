#include "render/coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvy {

namespace {

// How far a chord of the flattened outline may lie inside its curve, in pixels.
constexpr double kFlatness = 0.005;

struct Point {
  double x, y;
};

// The outline's exact area per pixel: every edge adds its signed area to the cells it crosses
// and its full height to every cell right of it, as differences along the row, so a row's
// running sum is the covered area of each pixel (nonzero winding for one outline).
class AreaRaster {
 public:
  // Closed contours that do not cross themselves or each other.
  explicit AreaRaster(const std::vector<std::vector<Point>>& contours) {
    double x0 = contours.front().front().x, x1 = x0, y0 = contours.front().front().y, y1 = y0;
    for (const std::vector<Point>& outline : contours)
      for (const Point& p : outline) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
      }
    mask_.left = static_cast<int>(std::floor(x0));
    mask_.top = static_cast<int>(std::floor(y0));
    mask_.width = static_cast<int>(std::ceil(x1)) - mask_.left;
    mask_.height = static_cast<int>(std::ceil(y1)) - mask_.top;
    if (mask_.width <= 0 || mask_.height <= 0) {
      mask_.width = mask_.height = 0;
      return;
    }
    stride_ = static_cast<std::size_t>(mask_.width) + 2;
    cells_.assign(stride_ * static_cast<std::size_t>(mask_.height), 0.0);
    for (const std::vector<Point>& outline : contours)
      for (std::size_t i = 0; i < outline.size(); ++i) {
        const Point& a = outline[i];
        const Point& b = outline[(i + 1) % outline.size()];
        edge({a.x - mask_.left, a.y - mask_.top}, {b.x - mask_.left, b.y - mask_.top});
      }
  }

  CoverageMask take() {
    mask_.alpha.resize(static_cast<std::size_t>(mask_.width) *
                       static_cast<std::size_t>(mask_.height));
    for (int y = 0; y < mask_.height; ++y) {
      const double* row = &cells_[static_cast<std::size_t>(y) * stride_];
      std::uint8_t* out =
          &mask_.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask_.width)];
      double sum = 0;
      for (int x = 0; x < mask_.width; ++x) {
        sum += row[x];
        out[x] = static_cast<std::uint8_t>(std::lround(std::min(std::abs(sum), 1.0) * 255));
      }
    }
    return std::move(mask_);
  }

 private:
  void edge(Point p0, Point p1) {
    if (p0.y == p1.y) return;
    double dir = 1;
    if (p0.y > p1.y) {
      std::swap(p0, p1);
      dir = -1;
    }
    const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    const int first = std::max(0, static_cast<int>(std::floor(p0.y)));
    const int last = std::min(mask_.height, static_cast<int>(std::ceil(p1.y)));
    for (int y = first; y < last; ++y) {
      const double ya = std::max<double>(y, p0.y), yb = std::min<double>(y + 1, p1.y);
      if (yb <= ya) continue;
      const double xa = p0.x + (ya - p0.y) * dxdy, xb = p0.x + (yb - p0.y) * dxdy;
      row(&cells_[static_cast<std::size_t>(y) * stride_], std::min(xa, xb), std::max(xa, xb),
          (yb - ya) * dir);
    }
  }

  // One edge's piece within a row, from x0 to x1 (x0 <= x1) over the height d (signed).
  void row(double* cells, double x0, double x1, double d) const {
    const int limit = mask_.width;
    const int i0 = std::clamp(static_cast<int>(std::floor(x0)), 0, limit);
    if (x1 - x0 < 1e-12 || x1 <= i0 + 1) {
      // Within one column: the part right of the edge is covered.
      const double covered = d * (i0 + 1 - (x0 + x1) / 2);
      cells[i0] += covered;
      cells[i0 + 1] += d - covered;
      return;
    }
    // Across columns: the area left of X under the edge's rising share of the height.
    const double s = 1 / (x1 - x0);
    const auto under = [&](double x) {
      if (x <= x0) return 0.0;
      if (x >= x1) return 0.5 * (x1 - x0) + (x - x1);
      return 0.5 * s * (x - x0) * (x - x0);
    };
    const int i1 = std::clamp(static_cast<int>(std::ceil(x1)) - 1, i0, limit);
    double previous = 0;
    for (int i = i0; i <= i1; ++i) {
      const double covered = d * (under(i + 1) - under(i));
      cells[i] += covered - previous;
      previous = covered;
    }
    cells[i1 + 1] += d - previous;
  }

  CoverageMask mask_;
  std::size_t stride_ = 0;
  std::vector<double> cells_;
};

// Points of a circle's arc from `start` over `sweep` (either sign), both ends included, with
// chords at most kFlatness inside it, in a number of steps that is a multiple of `multiple`.
void add_arc(std::vector<Point>& out, double cx, double cy, double radius, double start,
             double sweep, int multiple = 1) {
  int steps = 1;
  if (radius > kFlatness) {
    const double step = 2 * std::acos(1 - kFlatness / radius);
    steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / step)));
  }
  steps = (steps + multiple - 1) / multiple * multiple;
  for (int i = 0; i <= steps; ++i) {
    const double angle = start + sweep * i / steps;
    out.push_back({cx + radius * std::cos(angle), cy - radius * std::sin(angle)});
  }
}

// A whole circle, counter-clockwise for `turn` 1 and clockwise for -1: its points are at
// multiples of an eighth of a turn's fraction, so it is as symmetric as the pixel grid.
std::vector<Point> circle(double cx, double cy, double radius, double turn) {
  std::vector<Point> outline;
  add_arc(outline, cx, cy, radius, 0, turn * 2 * std::numbers::pi, 8);
  outline.pop_back();  // the first point again
  return outline;
}

}  // namespace

CoverageMask disc_coverage(double cx, double cy, double radius) {
  radius = std::abs(radius);
  if (!(radius > 0) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius))
    return {};
  return AreaRaster({circle(cx, cy, radius, 1)}).take();
}

CoverageMask arc_coverage(double cx, double cy, double radius, double start, double sweep,
                          double pen) {
  radius = std::abs(radius);
  if (!(sweep > 0) || !(pen > 0) || !std::isfinite(cx) || !std::isfinite(cy) ||
      !std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(sweep))
    return {};
  const double half = pen / 2;
  const double outer = radius + half, inner = std::max(0.0, radius - half);
  // A whole turn closes: a ring, without ends.
  if (sweep >= 2 * std::numbers::pi) {
    if (inner == 0) return disc_coverage(cx, cy, outer);
    return AreaRaster({circle(cx, cy, outer, 1), circle(cx, cy, inner, -1)}).take();
  }
  const double end = start + sweep;
  // Directions along the arc at its ends (counter-clockwise on screen, y downward).
  const Point forward_at_end{-std::sin(end), -std::cos(end)};
  const Point back_at_start{std::sin(start), std::cos(start)};
  std::vector<Point> outline;
  add_arc(outline, cx, cy, outer, start, sweep);
  // The square end: half a pen on past the end, outer corner then inner corner.
  const Point outer_end = outline.back();
  outline.push_back({outer_end.x + half * forward_at_end.x, outer_end.y + half * forward_at_end.y});
  const Point inner_end{cx + inner * std::cos(end), cy - inner * std::sin(end)};
  outline.push_back({inner_end.x + half * forward_at_end.x, inner_end.y + half * forward_at_end.y});
  add_arc(outline, cx, cy, inner, end, -sweep);
  const Point inner_start = outline.back();
  outline.push_back(
      {inner_start.x + half * back_at_start.x, inner_start.y + half * back_at_start.y});
  const Point outer_start = outline.front();
  outline.push_back(
      {outer_start.x + half * back_at_start.x, outer_start.y + half * back_at_start.y});
  return AreaRaster({outline}).take();
}

}  // namespace ruvy
