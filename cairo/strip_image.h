#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/pixels.h"
#include "score/model.h"

namespace ruvy {

// The whole strip of a score in 8-bit grey at `scale` device pixels per canvas pixel: the
// pixels the window shows at that device-pixel ratio (cairo/cairo_canvas.h), drawn in strips a
// few thousand pixels wide so no more than one strip is ever held in colour.
struct GreyPicture {
  std::vector<std::uint8_t> pixels;  // rows top to bottom, `width` bytes each
  int width = 0, height = 0;

  GreyImage image() const {
    return {pixels.data(), width, height, static_cast<std::size_t>(width)};
  }
};

// Throws RenderError when the score cannot be drawn, std::bad_alloc when the picture does not
// fit in memory. The caller checks the size first (png/grey_png.h).
GreyPicture strip_picture(const Score& score, const std::string& app_dir, int scale = 1);

// One row of cairo's RGB24 pixels in grey: a grey pixel as it is, a colour by the usual weights
// of red, green and blue (11, 16 and 5 thirty-seconds).
void rgb_row_to_grey(const std::uint32_t* row, std::uint8_t* grey, int columns);
// The same for a row known to be grey throughout: each pixel's blue.
void grey_row_to_grey(const std::uint32_t* row, std::uint8_t* grey, int columns);

}  // namespace ruvy
