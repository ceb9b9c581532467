#pragma once

#include <cstdint>
#include <string>

#include "render/canvas.h"
#include "render/pieces.h"
#include "render/pixels.h"
#include "score/model.h"

namespace ruvy {

// One drawing pass over the whole score; never clears. Returns the final pen position.
// Throws RenderError; what was drawn before the error stays on the canvas.
std::int32_t vykresli(Canvas& canvas, const Score& score, const std::string& app_dir);

// What the window does on every redraw: clear, one pass, then size the canvas to what was
// drawn (final pen position + 375, never less than the window width), also when the pass
// fails. A RenderError is rethrown after that.
void draw_score(Canvas& canvas, const Score& score, const std::string& app_dir);
// The same from a cut the caller made already (cut_partial of the score), for a caller that
// keeps the cut: the score is not cut twice.
void draw_cut(Canvas& canvas, const Cut& cut, const std::string& app_dir);

// The width in twips draw_score leaves the canvas at, from a pass that draws and keeps nothing.
double drawn_width(const Score& score);

}  // namespace ruvy
