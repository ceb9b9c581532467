#pragma once
// An image surface for the cairo canvas tests, read back pixel by pixel.
#include <cairo.h>

#include <cstdint>
#include <stdexcept>

namespace ruvy::testing {

class Image {
 public:
  Image(int width, int height, cairo_format_t format = CAIRO_FORMAT_RGB24)
      : surface_(cairo_image_surface_create(format, width, height)) {
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error("no image surface");
  }
  ~Image() { cairo_surface_destroy(surface_); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  cairo_surface_t* surface() const { return surface_; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  std::uint32_t pixel(int x, int y) const {
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffff;
  }
  // The blue channel: the grey of a black-and-white drawing.
  int grey(int x, int y) const { return static_cast<int>(pixel(x, y) & 0xff); }

 private:
  cairo_surface_t* surface_;
};

}  // namespace ruvy::testing
