#include "png/grey_png.h"

#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "render/pixels.h"

namespace ruvy {

std::string cannot_save_image(const std::string& path) {
  return path.empty() ? std::string("Nelze vytvořit obrázek") : "Nelze uložit soubor " + path;
}

void check_png_scale(int scale) {
  if (scale < 1 || scale > kMaxPngScale) throw std::invalid_argument("PNG scale out of range");
}

void check_png_width_px(int width, const std::string& path, int scale) {
  if (width <= 0) throw ExportError(cannot_save_image(path) + ": plátno je prázdné.");
  const std::int64_t scaled = std::int64_t{width} * scale;
  const int widest = kMaxPngWidthPx / scale;
  if (scaled > widest)
    throw ExportError(cannot_save_image(path) + ": obrázek by byl široký " +
                      std::to_string(scaled) + " pixelů, PNG " +
                      (scale > 1 ? "se zvětšením " + std::to_string(scale) + " " : "") +
                      "nejvýše " + std::to_string(widest) + ". Uložte jej jako SVG.");
}

void check_png_width(double width_twips, const std::string& path, int scale) {
  check_png_scale(scale);
  check_png_width_px(width_to_px(width_twips), path, scale);
}

void write_grey_png(const GreyImage& image, int dots_per_meter, ByteSink& out) {
  struct Stream {
    ByteSink& out;
    std::exception_ptr error;
  } stream{out, nullptr};
  const auto write = [](spng_ctx*, void* user, void* data, std::size_t length) -> int {
    auto& s = *static_cast<Stream*>(user);
    try {
      s.out.write(std::string_view(static_cast<const char*>(data), length));
    } catch (...) {
      s.error = std::current_exception();
      return SPNG_IO_ERROR;
    }
    return 0;
  };
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) throw ExportError(cannot_save_image(out.path()) + ": na obrázek není dost paměti.");
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.width);
  ihdr.height = static_cast<std::uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
  spng_phys phys{};
  phys.ppu_x = phys.ppu_y = static_cast<std::uint32_t>(dots_per_meter);
  phys.unit_specifier = 1;  // metres
  int err = spng_set_png_stream(ctx.get(), write, &stream);
  if (!err) err = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 2);
  if (!err) err = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  if (!err) err = spng_set_ihdr(ctx.get(), &ihdr);
  if (!err) err = spng_set_phys(ctx.get(), &phys);
  if (!err) err = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE);
  for (int y = 0; !err && y < image.height; ++y) {
    err = spng_encode_row(ctx.get(), image.row(y), static_cast<std::size_t>(image.width));
    if (err == SPNG_EOI) err = 0;
  }
  if (!err) err = spng_encode_chunks(ctx.get());
  if (stream.error) std::rethrow_exception(stream.error);
  if (err) throw ExportError(cannot_save_image(out.path()));
}

}  // namespace ruvy

namespace ruvy {

std::string argb_png(const std::uint32_t* pixels, int width, int height) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    const std::uint32_t p = pixels[i];
    rgba[4 * i] = static_cast<unsigned char>(p >> 16);
    rgba[4 * i + 1] = static_cast<unsigned char>(p >> 8);
    rgba[4 * i + 2] = static_cast<unsigned char>(p);
    rgba[4 * i + 3] = static_cast<unsigned char>(p >> 24);
  }
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) throw ExportError(cannot_save_image(""));
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int err = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (!err) err = spng_set_ihdr(ctx.get(), &ihdr);
  if (!err)
    err =
        spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  void* buffer = err ? nullptr : spng_get_png_buffer(ctx.get(), &size, &err);
  if (!buffer) throw ExportError(cannot_save_image(""));
  std::string out(static_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace ruvy
