#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "score/save_file.h"
#include "ui/qt_canvas.h"

class QImage;

namespace ruvy {

// An export that failed; what() is the text to show the user.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ImageFormat { Png, Svg };

// The format an output path asks for by its extension (".png", ".svg", any letter case).
std::optional<ImageFormat> image_format_for(const std::string& path);

// libpng refuses wider images by default, and the picture is held in memory while encoding
// (one byte per pixel, so at most 137 MB).
inline constexpr int kMaxPngWidthPx = 1'000'000;

// PNG export magnifies 1 to kMaxPngScale times; a magnified picture may be at most
// kMaxPngWidthPx / scale pixels wide, so it holds no more pixels than the widest at scale 1.
inline constexpr int kMaxPngScale = 8;

// Throws the ExportError write_png gives for a canvas `width_twips` wide (empty, too wide), so a
// picture that cannot be written is refused before anything is drawn.
void check_png_width(double width_twips, const std::string& path, int scale = 1);

// The whole canvas at `scale` pixels per 15 twips, in 8-bit grey: at scale 1 as the window shows
// it on an ordinary screen (the glyph bitmaps pixel for pixel), magnified as it shows it at that
// device-pixel ratio (the glyphs from their vector twins, as sharp as the lines). Throws
// ExportError when the canvas is too wide or memory runs out; a scale outside 1 to
// kMaxPngScale is std::invalid_argument.
QImage render_image(const QtCanvas& canvas, int scale = 1);

// The whole canvas as a PNG or SVG file, streamed into `out` (see save_file). Throw
// ExportError when the picture cannot be made, SaveError when its bytes cannot be written.
void write_png(const QtCanvas& canvas, ByteSink& out, int scale = 1);
void write_svg(const QtCanvas& canvas, ByteSink& out);

// The same through save_file to `path`: replaced only once complete. Every failure is an
// ExportError with a Czech message.
void export_png(const QtCanvas& canvas, const std::string& path);
void export_svg(const QtCanvas& canvas, const std::string& path);
// Chooses by extension; an unknown one is an ExportError.
void export_image(const QtCanvas& canvas, const std::string& path);

}  // namespace ruvy
