#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ruvy {

// A filled outline: closed contours of lines and cubic curves, y downward like the canvas.
struct Outline {
  enum class Op { move, line, cubic, close };
  struct Segment {
    Op op = Op::move;
    double x[3] = {0, 0, 0}, y[3] = {0, 0, 0};  // move and line: the point; cubic: c1, c2, end
  };
  std::vector<Segment> segments;
};

// The outlines of one font file read with FreeType, so pages carry text as paths and need no
// font database (for Qt, an application object and a fontconfig scan, which cost a page export
// several times the rest of its work).
class OutlineFont {
 public:
  // Throws std::runtime_error when FreeType cannot read the file as a scalable font.
  explicit OutlineFont(const std::string& file);
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;
  ~OutlineFont();

  // The serif face for titles and page numbers: Noto Serif (fonts-noto-core), else DejaVu Serif
  // (fonts-dejavu-core). Loaded once; null when neither is installed.
  static const OutlineFont* serif();

  // UTF-8 `text` set in one line, its baseline on y = 0 from x = 0, `size` the em; the pen
  // advance in `advance`. Characters the font lacks are left out.
  Outline outline(std::string_view text, double size, double* advance = nullptr) const;

 private:
  struct Face;
  std::unique_ptr<Face> face_;
};

// The code points of UTF-8 text; a malformed byte stands for U+FFFD.
std::u32string utf8_code_points(std::string_view text);

}  // namespace ruvy
