#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ruvy {

// The raster backends' pixel rule, 15 twips to the pixel: twip coordinate t lies in pixel
// round(t / 15) (halves round up), and pixel i covers paint coordinates [i, i + 1), so its
// centre is at i + 0.5. Lines and image corners snap to the pixel of their point; discs and
// arcs keep the exact point, t / 15 + 0.5.
inline constexpr double kRasterTwipsPerPx = 15;

// The canvas of the score in twips: as high as the window's picture box, and at least as wide
// as the window, whose client width it is.
inline constexpr double kWindowWidth = 9255;
inline constexpr double kCanvasHeight = 2055;
// The same in pixels: both are whole pixels.
inline constexpr int kWindowWidthPx = static_cast<int>(kWindowWidth / kRasterTwipsPerPx);
inline constexpr int kRasterHeightPx = static_cast<int>(kCanvasHeight / kRasterTwipsPerPx);
static_assert(kWindowWidthPx * kRasterTwipsPerPx == kWindowWidth);
static_assert(kRasterHeightPx * kRasterTwipsPerPx == kCanvasHeight);

// Twips to the pixel that holds them.
inline int twips_to_px(double twips) {
  return static_cast<int>(std::floor(twips / kRasterTwipsPerPx + 0.5));
}
// Twips to a paint coordinate (pixel centres at whole twips / 15).
inline double twips_to_paint(double twips) { return twips / kRasterTwipsPerPx + 0.5; }
// The pixels a canvas `twips` wide takes: every pixel it reaches into, none for no width.
inline int width_to_px(double twips) {
  const double px = std::ceil(twips / kRasterTwipsPerPx);
  return px > 0 ? static_cast<int>(std::min<double>(px, std::numeric_limits<int>::max())) : 0;
}

// 8-bit grey pixels, rows top to bottom, `stride` bytes apart; 255 is white.
struct GreyImage {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;

  const std::uint8_t* row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
};

}  // namespace ruvy
