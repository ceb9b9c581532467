#pragma once
// PNG files read back with libspng, and PDF pages as poppler draws them; the outside programs
// of tests/command.h with them.
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/command.h"
#include "tests/files.h"

namespace ruvy::testing {

// A PNG file as 8-bit grey (the red channel of its RGBA), rows top to bottom.
struct GreyFile {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline GreyFile read_png(const std::filesystem::path& file) {
  const std::string bytes = read_bytes(file);
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()))
    throw std::runtime_error("not a PNG: " + file.string());
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr)) throw std::runtime_error("not a PNG: " + file.string());
  std::size_t size = 0;
  spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  std::vector<std::uint8_t> rgba(size);
  if (spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0))
    throw std::runtime_error("cannot decode " + file.string());
  GreyFile out;
  out.width = static_cast<int>(ihdr.width);
  out.height = static_cast<int>(ihdr.height);
  out.pixels.resize(rgba.size() / 4);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    // Onto white where transparent.
    const unsigned a = rgba[4 * i + 3];
    out.pixels[i] = static_cast<std::uint8_t>((rgba[4 * i] * a + 255 * (255 - a)) / 255);
  }
  return out;
}

// Page `page` of a PDF as poppler draws it at `dpi` dots per inch, in grey; its PNG is left in
// `dir`.
inline GreyFile poppler_page(const std::filesystem::path& pdf, int dpi,
                             const std::filesystem::path& dir, int page = 1) {
  const std::string n = std::to_string(page);
  const Command r =
      run_command("pdftoppm -r " + std::to_string(dpi) + " -gray -png -singlefile -f " + n +
                  " -l " + n + " " + quoted(pdf.string()) + " " + quoted((dir / "page").string()));
  if (r.status != 0) throw std::runtime_error("pdftoppm: " + r.out);
  return read_png(dir / "page.png");
}

}  // namespace ruvy::testing
