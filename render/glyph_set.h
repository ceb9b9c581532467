#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/bmp.h"

namespace ruvy {

// One outline of a glyph's vector twin, its path data already read into absolute moves, lines,
// cubic curves and closes, in the bitmap's pixel space (y downward).
struct TwinPath {
  enum class Op : unsigned char { move, line, cubic, close };
  std::string d;           // the path data as the file has it: numbers and M L H V C Q Z only
  std::vector<Op> ops;     // move and line take 2 numbers, cubic 6, close none
  std::vector<double> xy;  // the numbers of the ops in order
  bool even_odd = false;
  double stroke_width = 0;  // an outline stroke too, when above 0
  std::string stroke_cap;   // "butt", "round" or "square"
  std::string stroke_join;  // "miter", "round" or "bevel"
};

// The vector twin of one glyph image: the same picture as black paths on no background, its
// view box from the origin, stretched over the bitmap when drawn.
struct Twin {
  double width = 0, height = 0;  // the view box
  std::vector<TwinPath> paths;
};

// Reads the twin's SVG text: an <svg> root with a view box at the origin and only black
// <path> children (plain <g> groups around them allowed), or nullopt. Every backend that draws
// twins takes them from here, so all accept the same files.
std::optional<Twin> parse_twin(std::string_view svg);
// The same from a file; nullopt when it is missing, unreadable or not such a twin.
std::optional<Twin> read_twin(const std::string& path);

// One glyph: its bitmap, the image the program requires (it gives the size and is drawn pixel
// for pixel at scale 1), and its twin for every other scale and for vector outputs.
struct Glyph {
  std::string path;
  Bitmap bitmap;
  bool opaque = true;  // no pixel of the bitmap is transparent
  bool grey = true;    // every pixel has equal red, green and blue
};

// The glyphs of one drawing pass, each file read once and numbered in order of first use.
class GlyphSet {
 public:
  // The glyph of the image file, read on first use. Throws RenderError
  // ("Nelze načíst obrázek " + path) when the file is missing or not a bitmap the program reads.
  int id(const std::string& path);
  const Glyph& at(int id) const { return glyphs_.at(static_cast<std::size_t>(id)); }
  // The glyph's twin (the file named by twin_path), read on first asking; null when it has
  // none usable, and then the bitmap stands in for it, scaled.
  const Twin* twin(int id) const;
  std::size_t size() const { return glyphs_.size(); }
  // Forgets every glyph: files are read afresh from the next id().
  void clear();

 private:
  std::vector<Glyph> glyphs_;
  mutable std::vector<std::optional<std::optional<Twin>>> twins_;  // outer: looked for yet
  std::unordered_map<std::string, int> ids_;
};

}  // namespace ruvy
