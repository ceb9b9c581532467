#pragma once

#include <stdexcept>
#include <string>

#include "png/grey_png.h"
#include "score/save_file.h"
#include "ui/qt_canvas.h"

class QImage;

namespace ruvy {

// ExportError, the PNG limits and check_png_width: png/grey_png.h.

// The whole canvas at `scale` pixels per 15 twips, in 8-bit grey: at scale 1 as the window shows
// it on an ordinary screen (the glyph bitmaps pixel for pixel), magnified as it shows it at that
// device-pixel ratio (the glyphs from their vector twins, as sharp as the lines). Throws
// ExportError when the canvas is too wide or memory runs out; a scale outside 1 to
// kMaxPngScale is std::invalid_argument.
QImage render_image(const QtCanvas& canvas, int scale = 1);

}  // namespace ruvy
