#include "render/layout.h"

#include <algorithm>
#include <cmath>

#include "render/painter.h"

namespace ruvy {
namespace {

std::int64_t eighths(float delka) {
  // Durations are whole numbers of eighths within 16 bits; anything else is a broken model.
  if (!std::isfinite(delka) || std::fabs(delka) > 1e9f) {
    throw RenderError("Neplatná délka noty nebo pomlky");
  }
  return static_cast<std::int64_t>(delka);
}

double canvas_width_for(std::int32_t pen) {
  return std::max(static_cast<double>(pen) + kWidthMargin, kWindowWidth);
}

}  // namespace

std::int32_t vykresli(Painter& painter, const Score& score) {
  Canvas& canvas = painter.canvas();
  canvas.begin_pass();
  painter.paint_clef();
  painter.paint_time_signature(score.takt);

  // Counted in 64 bits: a bar of any 16-bit length, and fills lowered by negative durations.
  const std::int64_t bar = 2 * std::int64_t{score.takt};
  if (bar == 0) throw RenderError("Neplatná délka taktu 0");
  std::int32_t x = kFirstPen;
  std::int64_t fill = 0;

  for (const Element& element : score.elements) {
    const std::int64_t d = eighths(element.delka);
    const bool note = element.is_note != 0;
    const int v = element.vyska;
    auto paint = [&](std::int64_t length, std::int32_t at) {
      return note ? painter.nota_paint(length, v, at) : painter.pomlcka_paint(length, at);
    };

    if (fill + d < bar) {
      x = paint(d, x);
      fill += d;
      continue;
    }
    // The element reaches the bar line: complete the bar, then whole bars, then the remainder.
    const std::int64_t first = bar - fill;
    const std::int32_t start = x;
    x = painter.taktova_cara(paint(first, x));
    const std::int64_t rest = d - first;
    const std::int64_t whole_bars = (rest - rest % bar) / bar;
    for (std::int64_t i = 0; i < whole_bars; ++i) x = painter.taktova_cara(paint(bar, x));
    fill = rest % bar;
    x = paint(fill, x);
    if (note && (fill > 0 || (d > bar && fill == 0))) painter.kresli_oblouk(start, x, v);
  }

  // The staff spans the whole canvas, which the caller sizes to the final pen.
  painter.paint_staff(std::max({kStaffLength, canvas.width(), canvas_width_for(x)}));
  return x;
}

std::int32_t vykresli(Canvas& canvas, const Score& score, const std::string& app_dir) {
  Painter painter(canvas, app_dir);
  return vykresli(painter, score);
}

void draw_score(Canvas& canvas, const Score& score, const std::string& app_dir) {
  canvas.clear();
  Painter painter(canvas, app_dir);
  std::int32_t pen = 0;
  try {
    pen = vykresli(painter, score);
  } catch (...) {
    // What was drawn before the error stays, so the canvas must still reach it.
    canvas.set_width(canvas_width_for(painter.reach()));
    throw;
  }
  canvas.set_width(canvas_width_for(std::max(pen, painter.reach())));
}

}  // namespace ruvy
