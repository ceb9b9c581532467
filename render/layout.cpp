#include "render/layout.h"

#include <algorithm>
#include <cmath>

#include "render/painter.h"
#include "render/pieces.h"

namespace ruvy {
namespace {

double canvas_width_for(std::int32_t pen) {
  return std::max(static_cast<double>(pen) + kWidthMargin, kWindowWidth);
}

}  // namespace

std::int32_t paint_cut(Painter& painter, const Cut& cut) {
  Canvas& canvas = painter.canvas();
  painter.begin_pass();
  canvas.reserve(cut.drawn_items);
  painter.paint_clef();
  painter.paint_key_signature(cut.tonina);
  painter.paint_time_signature(cut.time.beats, cut.time.unit, key_signature_width(cut.tonina));

  // Bar lines come after the last piece of their bar, ties right after their second piece,
  // so the calls arrive in x order.
  std::size_t line = 0;
  const Piece* previous = nullptr;
  for (const Piece& piece : cut.pieces) {
    for (; line < cut.bar_lines.size() && line < piece.bar; ++line) {
      painter.taktova_cara(cut.bar_lines[line]);
    }
    painter.paint_piece(piece);
    if (previous != nullptr && previous->tie_next) painter.tie(*previous, piece);
    painter.advance(piece.end());
    previous = &piece;
  }
  for (; line < cut.bar_lines.size(); ++line) painter.taktova_cara(cut.bar_lines[line]);
  if (!cut.marks.empty()) {
    paint_song_marks(
        canvas, cut, 0, cut.marks.size(),
        [&](std::uint32_t piece) { return std::optional<double>(cut.pieces[piece].pen); },
        canvas_width_for(cut.end));
  }
  if (cut.error) throw RenderError(*cut.error);

  // The staff spans the whole canvas, which the caller sizes to the final pen.
  painter.paint_staff(std::max({kStaffLength, canvas.width(), canvas_width_for(cut.end)}));
  return cut.end;
}

std::int32_t vykresli(Canvas& canvas, const Score& score, const std::string& app_dir) {
  Painter painter(canvas, app_dir);
  return paint_cut(painter, cut_partial(score));
}

namespace {

// What draw_score and draw_cut share: `cut` gives the cut (and may throw before anything is
// drawn).
template <class GetCut>
void draw_pass(Canvas& canvas, const GetCut& cut, const std::string& app_dir) {
  canvas.clear();
  Painter painter(canvas, app_dir);
  std::int32_t pen = 0;
  try {
    pen = paint_cut(painter, cut());
  } catch (...) {
    // What was drawn before the error stays, so the canvas must still reach it.
    canvas.set_width(canvas_width_for(painter.reach()));
    throw;
  }
  canvas.set_width(canvas_width_for(std::max(pen, painter.reach())));
}

}  // namespace

void draw_score(Canvas& canvas, const Score& score, const std::string& app_dir) {
  draw_pass(
      canvas, [&] { return cut_partial(score); }, app_dir);
}

void draw_cut(Canvas& canvas, const Cut& cut, const std::string& app_dir) {
  draw_pass(
      canvas, [&]() -> const Cut& { return cut; }, app_dir);
}

double drawn_width(const Score& score) { return canvas_width_for(cut_end(score)); }

}  // namespace ruvy
