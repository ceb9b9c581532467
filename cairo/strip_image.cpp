#include "cairo/strip_image.h"

#include <algorithm>
#include <memory>
#include <new>

#include "cairo/cairo_canvas.h"
#include "render/layout.h"
#include "render/pieces.h"

// Last: the cairo calls below go through the loader.
#include "cairo/on_demand.h"

namespace ruvy {

namespace {

// Device pixels per strip: a view of the window's kind.
constexpr int kStripDevicePx = 8192;

}  // namespace

GreyPicture strip_picture(const Score& score, const std::string& app_dir, int scale) {
  scale = std::max(scale, 1);
  const Cut cut = cut_partial(score);
  GreyPicture out;
  const int width_px = width_to_px(drawn_width(score));
  out.width = width_px * scale;
  out.height = kRasterHeightPx * scale;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));

  const int strip_px = std::max(1, kStripDevicePx / scale);  // canvas pixels per strip
  const int strip_device = std::min(strip_px, std::max(width_px, 1)) * scale;
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, strip_device, out.height),
      [](cairo_surface_t* s) { cairo_surface_destroy(s); });
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
  for (int x0 = 0; x0 < width_px; x0 += strip_px) {
    {
      CairoCanvas canvas(surface.get(), View{x0 * kRasterTwipsPerPx, static_cast<double>(scale)});
      draw_cut(canvas, cut, app_dir);
    }
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const int columns = std::min(strip_px, width_px - x0) * scale;
    for (int y = 0; y < out.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
      std::uint8_t* grey = &out.pixels[static_cast<std::size_t>(y) * out.width +
                                       static_cast<std::size_t>(x0) * scale];
      // Grey as it is, a colour by the usual weights of red, green and blue.
      for (int x = 0; x < columns; ++x) {
        const std::uint32_t p = row[x] & 0xffffff;
        const std::uint32_t b = p & 0xff;
        grey[x] = static_cast<std::uint8_t>(
            p == b * 0x010101u ? b : ((p >> 16) * 11 + ((p >> 8) & 0xff) * 16 + b * 5) / 32);
      }
    }
  }
  return out;
}

}  // namespace ruvy
