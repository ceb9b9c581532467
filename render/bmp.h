#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvy {

class BmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A decoded image: rows top to bottom, each pixel 0xAARRGGBB.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Uncompressed Windows bitmaps: 1, 4 and 8 bits with a palette, 24 bits, and 32 bits
// (plain or with bit-field masks). Anything else, or a damaged file, throws BmpError.
Bitmap decode_bmp(std::span<const std::uint8_t> data);
Bitmap read_bmp(const std::string& path);

}  // namespace ruvy
