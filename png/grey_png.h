#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "render/pixels.h"
#include "score/save_file.h"

namespace ruvy {

// An image export that failed; what() is the text to show the user.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Common PNG readers refuse wider images, and the picture is held in memory while encoding
// (one byte per pixel, so at most 137 MB).
inline constexpr int kMaxPngWidthPx = 1'000'000;

// PNG export magnifies 1 to kMaxPngScale times; a magnified picture may be at most
// kMaxPngWidthPx / scale pixels wide, so it holds no more pixels than the widest at scale 1.
inline constexpr int kMaxPngScale = 8;

// "Nelze uložit soubor PATH", or for an empty path (a picture asked for, not a file) "Nelze
// vytvořit obrázek".
std::string cannot_save_image(const std::string& path);

// 96 dpi, the screen's 15 twips to the pixel, as a PNG states it.
inline constexpr int kScreenDotsPerMeter = 3780;

// A scale outside 1 to kMaxPngScale is std::invalid_argument.
void check_png_scale(int scale);
// The ExportError for a picture `width` canvas pixels wide at `scale` that cannot be written
// (empty, too wide); nothing when it can.
void check_png_width_px(int width, const std::string& path, int scale = 1);
// The same for a canvas `width_twips` wide, as the raster canvases size their pixels.
void check_png_width(double width_twips, const std::string& path, int scale = 1);

// The grey rows as PNG at zlib level 2 without row filters: several times faster than the
// usual level 6 with filters chosen per row, the same pixels, and a file about twice as large,
// still a few kilobytes per thousand notes. Streamed into `out` (see save_file); an encoder
// failure is an ExportError, the sink's own errors pass through.
void write_grey_png(const GreyImage& image, int dots_per_meter, ByteSink& out);

}  // namespace ruvy

namespace ruvy {

// A small colour picture (0xAARRGGBB pixels, rows top to bottom) as the bytes of a PNG file with
// its transparency: glyph bitmaps embedded in other files. Throws ExportError when the encoder
// fails.
std::string argb_png(const std::uint32_t* pixels, int width, int height);

}  // namespace ruvy
