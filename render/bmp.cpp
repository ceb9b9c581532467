#include "render/bmp.h"

#include <bit>
#include <fstream>
#include <iterator>

namespace ruvy {
namespace {

// Glyphs are tiny; the cap keeps a damaged header from asking for gigabytes.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

std::uint32_t u16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Scales the bits of `value` selected by `mask` to 0..255; an empty mask reads as `absent`.
std::uint32_t channel(std::uint32_t value, std::uint32_t mask, std::uint32_t absent) {
  if (mask == 0) return absent;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>((value & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace

Bitmap decode_bmp(std::span<const std::uint8_t> d) {
  constexpr std::size_t kFileHeader = 14;
  if (d.size() < kFileHeader + 40 || d[0] != 'B' || d[1] != 'M') {
    throw BmpError("not a BMP file");
  }
  const std::uint32_t offset = u32(d, 10);
  const std::uint32_t header = u32(d, 14);
  if (header < 40 || kFileHeader + header > d.size()) throw BmpError("unsupported BMP header");

  const auto width = static_cast<std::int32_t>(u32(d, 18));
  const auto raw_height = static_cast<std::int32_t>(u32(d, 22));
  const std::uint32_t planes = u16(d, 26);
  const std::uint32_t bpp = u16(d, 28);
  const std::uint32_t compression = u32(d, 30);
  std::uint32_t colours = u32(d, 46);

  if (planes != 1) throw BmpError("bad plane count");
  if (width <= 0 || raw_height == 0 || raw_height == INT32_MIN) throw BmpError("bad image size");
  const bool top_down = raw_height < 0;
  const std::int32_t height = top_down ? -raw_height : raw_height;
  if (std::int64_t{width} * height > kMaxPixels) throw BmpError("image too large");

  // Channel masks for 32-bit images; plain 32-bit leaves the top byte unused (opaque).
  std::uint32_t red = 0x00ff0000, green = 0x0000ff00, blue = 0x000000ff, alpha = 0;
  if (compression == 3 || compression == 6) {
    if (bpp != 32) throw BmpError("unsupported bit-field depth");
    // The masks follow the 40-byte part of the header, inside a longer header or after it.
    const std::size_t masks = kFileHeader + 40;
    const std::size_t mask_count = compression == 6 || header >= 56 ? 4 : 3;
    if (masks + 4 * mask_count > d.size()) throw BmpError("truncated BMP masks");
    red = u32(d, masks);
    green = u32(d, masks + 4);
    blue = u32(d, masks + 8);
    alpha = mask_count == 4 ? u32(d, masks + 12) : 0;
  } else if (compression != 0) {
    throw BmpError("compressed BMP not supported");
  }

  std::vector<std::uint32_t> palette;
  if (bpp == 1 || bpp == 4 || bpp == 8) {
    const std::uint32_t full = 1u << bpp;
    if (colours == 0 || colours > full) colours = full;
    std::size_t at = kFileHeader + header;
    if (at + 4 * std::size_t{colours} > d.size()) throw BmpError("truncated BMP palette");
    palette.reserve(colours);
    for (std::uint32_t i = 0; i < colours; ++i, at += 4) {
      palette.push_back(0xff000000u | u32(d, at));
    }
  } else if (bpp != 24 && bpp != 32) {
    throw BmpError("unsupported BMP depth");
  }

  const std::size_t stride = ((std::size_t{bpp} * static_cast<std::size_t>(width) + 31) / 32) * 4;
  if (offset > d.size() || stride * static_cast<std::size_t>(height) > d.size() - offset) {
    throw BmpError("truncated BMP pixels");
  }

  Bitmap bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t row = 0; row < height; ++row) {
    const std::size_t src =
        offset + stride * static_cast<std::size_t>(top_down ? row : height - 1 - row);
    std::uint32_t* out = bmp.pixels.data() + static_cast<std::size_t>(row) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint32_t argb = 0;
      if (bpp <= 8) {
        const std::size_t bit = static_cast<std::size_t>(x) * bpp;
        const std::uint32_t byte = d[src + bit / 8];
        const std::uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= palette.size()) throw BmpError("BMP palette index out of range");
        argb = palette[index];
      } else if (bpp == 24) {
        const std::size_t at = src + 3 * static_cast<std::size_t>(x);
        argb = 0xff000000u | static_cast<std::uint32_t>(d[at + 2]) << 16 |
               static_cast<std::uint32_t>(d[at + 1]) << 8 | d[at];
      } else {
        const std::uint32_t v = u32(d, src + 4 * static_cast<std::size_t>(x));
        argb = channel(v, alpha, 255) << 24 | channel(v, red, 0) << 16 | channel(v, green, 0) << 8 |
               channel(v, blue, 0);
      }
      out[x] = argb;
    }
  }
  return bmp;
}

Bitmap read_bmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BmpError("cannot open " + path);
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  if (in.bad()) throw BmpError("cannot read " + path);
  return decode_bmp(data);
}

}  // namespace ruvy
