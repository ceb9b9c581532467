#pragma once

// Test helpers: tiny BMP files and a throw-away application folder holding all glyph images.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/recording_canvas.h"
#include "tests/files.h"

namespace ruvy::testing {

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// A BMP with a 40-byte header. `rows` are the stored rows, already padded, in file order;
// `extra` (palette or masks) follows the header.
inline std::vector<std::uint8_t> make_bmp(std::int32_t width, std::int32_t height, int bpp,
                                          const std::vector<std::uint8_t>& rows,
                                          const std::vector<std::uint32_t>& extra = {},
                                          std::uint32_t compression = 0,
                                          std::uint32_t colours = 0) {
  std::vector<std::uint8_t> out{'B', 'M'};
  const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(extra.size());
  put32(out, offset + static_cast<std::uint32_t>(rows.size()));
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(bpp));
  put32(out, compression);
  put32(out, static_cast<std::uint32_t>(rows.size()));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, colours);
  put32(out, 0);
  for (std::uint32_t v : extra) put32(out, v);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

// A white 24-bit image of the given size.
inline std::vector<std::uint8_t> white_bmp(int width, int height) {
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  return make_bmp(width, height, 24, std::vector<std::uint8_t>(stride * height, 0xff));
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The 22 glyph files, all 2 x 3 pixels, in a fresh folder removed again at the end.
class AppDir {
 public:
  AppDir() {
    for (const char* name : {"klic.bmp", "takty/3.bmp", "takty/4.bmp", "takty/5.bmp",
                             "pomlky/1.bmp", "pomlky/2.bmp", "pomlky/4.bmp", "pomlky/8.bmp"}) {
      put(name);
    }
    for (const char* sharp : {"", "#"}) {
      for (const char* value : {"1U", "2U", "4U", "1", "2", "4", "8"}) {
        put(std::string("ruvy/") + sharp + value + ".bmp");
      }
    }
  }
  std::string path() const { return dir_.path().string(); }
  std::string file(const std::string& rel) const { return (dir_.path() / rel).string(); }
  void put(const std::string& rel, int width = 2, int height = 3) const {
    write_file(dir_.path() / rel, white_bmp(width, height));
  }
  void remove(const std::string& rel) const { std::filesystem::remove(dir_.path() / rel); }

 private:
  ScratchDir dir_;
};

// The calls as text, image paths relative to `root`.
template <typename Calls>
std::vector<std::string> texts(const Calls& calls, const std::string& root = {}) {
  std::vector<std::string> out;
  for (const DrawCall& call : calls) out.push_back(describe(call, root));
  return out;
}

}  // namespace ruvy::testing
