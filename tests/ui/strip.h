#pragma once
// The whole strip of a score drawn straight onto a cairo image, as the PNG export draws it: what
// the window's view must show, pixel for pixel.
#include <QImage>
#include <cstdint>
#include <string>

#include "cairo/cairo_canvas.h"
#include "render/layout.h"
#include "render/pixels.h"
#include "score/model.h"

namespace ruvy::testing {

inline QImage strip_image(const Score& score, const std::string& app_dir, int scale = 1) {
  const int width = width_to_px(drawn_width(score));
  QImage image(width * scale, kRasterHeightPx * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  CairoCanvas canvas(reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                     static_cast<int>(image.bytesPerLine()), View{0, double(scale)});
  draw_score(canvas, score, app_dir);
  return image;
}

}  // namespace ruvy::testing
