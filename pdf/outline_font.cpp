/*
 * Turns a line of UTF-8 text into filled paths by way of FreeType. The code points are looked up
 * one by one in the font, and FreeType walks each glyph's contours, calling back functions that
 * append to one outline through a shared Sink. The Sink carries the pen from glyph to glyph in
 * font units, and the last stored point, which quadratic curves start from. Points are scaled and
 * flipped only as they are stored.
 */
#include "pdf/outline_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <stdexcept>

namespace ruvy {

namespace {

constexpr const char* kSerifFiles[] = {
    "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
};

// Points come in font units with y upward; they are scaled and flipped as they arrive.
struct Sink {
  Outline* out;
  // dx is the pen in font units, added before scaling: with 1000 units per em and size 12 the
  // scale is 0.012, so x 500 at dx 600 becomes 13.2.
  double dx, scale;
  double last_x = 0, last_y = 0;
  double x(const FT_Vector* v) const { return (static_cast<double>(v->x) + dx) * scale; }
  double y(const FT_Vector* v) const { return -static_cast<double>(v->y) * scale; }
  void add(Outline::Op op, std::initializer_list<const FT_Vector*> points) {
    Outline::Segment s;
    s.op = op;
    int i = 0;
    for (const FT_Vector* p : points) {
      s.x[i] = x(p);
      s.y[i] = y(p);
      last_x = s.x[i];
      last_y = s.y[i];
      ++i;
    }
    out->segments.push_back(s);
  }
};
int move_to(const FT_Vector* to, void* user) {
  auto* s = static_cast<Sink*>(user);
  // FreeType reports no end of a contour, so the next move closes the one before; outline() closes
  // the last.
  if (!s->out->segments.empty()) s->out->segments.push_back({Outline::Op::close, {}, {}});
  s->add(Outline::Op::move, {to});
  return 0;
}
int line_to(const FT_Vector* to, void* user) {
  static_cast<Sink*>(user)->add(Outline::Op::line, {to});
  return 0;
}
int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  // A quadratic curve is the cubic with its controls two thirds of the way to the control.
  auto* s = static_cast<Sink*>(user);
  // With start 0, control 3 and end 6 the cubic's controls fall at 2 and 4. last_x and last_y are
  // already scaled, like the values here.
  const double x0 = s->last_x, y0 = s->last_y;
  const double cx = s->x(control), cy = s->y(control), ex = s->x(to), ey = s->y(to);
  Outline::Segment c;
  c.op = Outline::Op::cubic;
  c.x[0] = x0 + 2.0 / 3 * (cx - x0);
  c.y[0] = y0 + 2.0 / 3 * (cy - y0);
  c.x[1] = ex + 2.0 / 3 * (cx - ex);
  c.y[1] = ey + 2.0 / 3 * (cy - ey);
  c.x[2] = ex;
  c.y[2] = ey;
  s->out->segments.push_back(c);
  s->last_x = ex;
  s->last_y = ey;
  return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<Sink*>(user)->add(Outline::Op::cubic, {c1, c2, to});
  return 0;
}

}  // namespace

std::u32string utf8_code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80         ? 0
                      : (c >> 5) == 6  ? 1
                      : (c >> 4) == 14 ? 2
                      : (c >> 3) == 30 ? 3
                                       : -1;
    // An invalid lead byte, or a sequence cut off by the end of the text, costs one byte, and
    // reading resumes at the next.
    if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size())) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: for C3 A9, extra is 1, 0xC3 & 0x1f gives 3, and 3 <<
    // 6 | 0x29 is U+00E9.
    char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok = ok && (next & 0xc0) == 0x80;
      cp = (cp << 6) | (next & 0x3f);
    }
    out += ok ? cp : U'\uFFFD';
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
  }
  return out;
}

struct OutlineFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Runs also when the OutlineFont constructor throws, so either handle may be null. The face goes
  // first because closing the library frees its faces too.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

OutlineFont::OutlineFont(const std::string& file) : face_(std::make_unique<Face>()) {
  if (FT_Init_FreeType(&face_->library) != 0) throw std::runtime_error("FreeType");
  if (FT_New_Face(face_->library, file.c_str(), 0, &face_->face) != 0 ||
      !FT_IS_SCALABLE(face_->face)) {
    throw std::runtime_error("not a scalable font: " + file);
  }
}

OutlineFont::~OutlineFont() = default;

const OutlineFont* OutlineFont::serif() {
  // A null result is kept as well, so the files are not tried again.
  static const std::unique_ptr<OutlineFont> font = []() -> std::unique_ptr<OutlineFont> {
    for (const char* file : kSerifFiles) {
      try {
        return std::make_unique<OutlineFont>(file);
      } catch (const std::runtime_error&) {
      }
    }
    return nullptr;
  }();
  return font.get();
}

Outline OutlineFont::outline(std::string_view text, double size, double* advance) const {
  FT_Face face = face_->face;
  const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  Outline out;
  Sink sink{&out, 0, size / face->units_per_EM};
  FT_UInt previous = 0;
  for (const char32_t c : utf8_code_points(text)) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // previous stays as it was, so kerning pairs the glyphs on either side of the gap.
    if (index == 0) continue;
    if (previous != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern{};
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &kern) == 0) sink.dx += kern.x;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
      continue;
    // A space has no contours but still moves the pen.
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours > 0) {
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
    }
    sink.dx += static_cast<double>(face->glyph->advance.x);
    previous = index;
  }
  if (!out.segments.empty()) out.segments.push_back({Outline::Op::close, {}, {}});
  if (advance) *advance = sink.dx * sink.scale;
  return out;
}

}  // namespace ruvy
