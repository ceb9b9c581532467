#include "cairo/cairo_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "cairo/cff_font.h"
#include "cairo/serif_text.h"
#include "render/arc_geometry.h"
#include "render/pages.h"
#include "render/pixels.h"

// Last: the cairo calls below go through the loader.
#include "cairo/on_demand.h"

namespace ruvy {

namespace {

// Items wider than this many canvas pixels (the staff lines) keep their black when highlighted.
constexpr double kWideItemPx = 2048;
constexpr std::uint32_t kBlack = 0;

double red(std::uint32_t rgb) { return ((rgb >> 16) & 0xff) / 255.0; }
double green(std::uint32_t rgb) { return ((rgb >> 8) & 0xff) / 255.0; }
double blue(std::uint32_t rgb) { return (rgb & 0xff) / 255.0; }

void set_ink(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, red(rgb), green(rgb), blue(rgb));
}

bool whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// The canvas-pixel x extent of an arc: its ends and every quarter point of its circle it passes.
std::pair<double, double> arc_x_extent(double cx, double r, double start, double sweep) {
  double x0 = std::min(cx + r * std::cos(start), cx + r * std::cos(start + sweep));
  double x1 = std::max(cx + r * std::cos(start), cx + r * std::cos(start + sweep));
  constexpr double kQuarter = std::numbers::pi / 2;
  const double first = std::ceil(start / kQuarter);
  for (double q = first; q * kQuarter <= start + sweep && q - first < 4; ++q) {
    x0 = std::min(x0, cx + r * std::cos(q * kQuarter));
    x1 = std::max(x1, cx + r * std::cos(q * kQuarter));
  }
  return {x0, x1};
}

// An arc of the canvas (counter-clockwise on screen from `start`) as a cairo path: on a y-down
// surface that is cairo's negative direction.
void arc_path(cairo_t* cr, double cx, double cy, double r, double start, double sweep) {
  cairo_new_path(cr);
  if (sweep >= 2 * std::numbers::pi) {
    cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    return;
  }
  cairo_arc_negative(cr, cx, cy, r, -start, -(start + sweep));
}

}  // namespace

void CairoCanvas::SurfaceFree::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

CairoCanvas::CairoCanvas(cairo_surface_t* surface, Mode mode, View view)
    : surface_(cairo_surface_reference(surface)),
      cr_(cairo_create(surface)),
      mode_(mode),
      width_(9255) {
  set_view(view);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
    throw RenderError("Nelze kreslit: " + std::string(cairo_status_to_string(cairo_status(cr_))));
  if (mode_ == Mode::image) {
    device_width_ = cairo_image_surface_get_width(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    copies_pixels_ = format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24;
    device_height_ = cairo_image_surface_get_height(surface);
  }
}

CairoCanvas::CairoCanvas(cairo_surface_t* image, View view)
    : CairoCanvas(image, Mode::image, view) {}

namespace {

cairo_surface_t* wrap_pixels(std::uint32_t* pixels, int width, int height, int stride) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                             CAIRO_FORMAT_ARGB32, width, height, stride);
}

}  // namespace

CairoCanvas::CairoCanvas(std::uint32_t* pixels, int width, int height, int stride, View view)
    : CairoCanvas(
          std::unique_ptr<cairo_surface_t, SurfaceFree>(wrap_pixels(pixels, width, height, stride))
              .get(),
          Mode::image, view) {}

std::unique_ptr<CairoCanvas> CairoCanvas::pages(cairo_surface_t* surface, double paper_width_pt,
                                                double paper_height_pt) {
  std::unique_ptr<CairoCanvas> canvas(new CairoCanvas(surface, Mode::pages, View{}));
  canvas->paper_width_ = paper_width_pt;
  canvas->paper_height_ = paper_height_pt;
  return canvas;
}

CairoCanvas::~CairoCanvas() {
  text_.reset();
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void CairoCanvas::FontFree::operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }

void CairoCanvas::begin_pass() {
  // Files are read afresh in every pass, but for the strips of one picture.
  if (mode_ == Mode::pages) flush_page();
  if (holds_glyphs_) return;
  bitmaps_.clear();
  masks_.clear();
  page_font_.reset();
  font_glyphs_ = 0;
  font_index_.clear();
  font_outlines_.clear();
  glyphs_.clear();
}

int CairoCanvas::picture_id(const std::string& path) { return glyphs_.id(path); }

void CairoCanvas::paint_picture(const std::string& path, double x, double y) {
  paint_picture_by_id(picture_id(path), x, y);
}

void CairoCanvas::paint_picture_by_id(int id, double x, double y) {
  if (mode_ == Mode::pages) {
    paint_page_glyph(id, x, y);
  } else {
    paint_image_glyph(id, x, y);
  }
}

std::uint32_t CairoCanvas::ink(double left, double right) const {
  if (highlights_.empty() || right - left > kWideItemPx) return kBlack;
  const double middle = (left + right) / 2;
  for (const Highlight& h : highlights_)
    if (middle >= twips_to_px(h.from) && middle < twips_to_px(h.to)) return h.rgb;
  return kBlack;
}

bool CairoCanvas::misses(double left, double right) const {
  return mode_ == Mode::image &&
         (device_x(right) < -1 || device_x(left) > static_cast<double>(device_width_) + 1);
}

// The bitmap as a cairo image in `rgb`: an opaque glyph's black turns to the colour and its
// white stays; a glyph with transparency takes the colour wherever it is drawn.
cairo_surface_t* CairoCanvas::bitmap_surface(int id, std::uint32_t rgb) {
  auto& slot = bitmaps_[{id, rgb}];
  if (slot) return slot.get();
  const Glyph& glyph = glyphs_.at(id);
  const Bitmap& bmp = glyph.bitmap;
  Surface surface(cairo_image_surface_create(
      glyph.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, bmp.width, bmp.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw RenderError("Nelze načíst obrázek " + glyph.path);
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned ir = (rgb >> 16) & 0xff, ig = (rgb >> 8) & 0xff, ib = rgb & 0xff;
  for (int y = 0; y < bmp.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < bmp.width; ++x) {
      const std::uint32_t p = bmp.at(x, y);
      const unsigned a = p >> 24;
      unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (rgb != kBlack) {
        if (glyph.opaque) {
          r = std::max(r, ir);
          g = std::max(g, ig);
          b = std::max(b, ib);
        } else {
          r = ir;
          g = ig;
          b = ib;
        }
      }
      // Premultiplied, as cairo keeps it.
      const auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
      row[x] = a << 24 | pre(r) << 16 | pre(g) << 8 | pre(b);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  slot = std::move(surface);
  return slot.get();
}

namespace {

void add_twin_path(cairo_t* cr, const TwinPath& path) {
  cairo_new_path(cr);
  std::size_t k = 0;
  for (const TwinPath::Op op : path.ops) {
    switch (op) {
      case TwinPath::Op::move:
        cairo_move_to(cr, path.xy[k], path.xy[k + 1]);
        k += 2;
        break;
      case TwinPath::Op::line:
        cairo_line_to(cr, path.xy[k], path.xy[k + 1]);
        k += 2;
        break;
      case TwinPath::Op::cubic:
        cairo_curve_to(cr, path.xy[k], path.xy[k + 1], path.xy[k + 2], path.xy[k + 3],
                       path.xy[k + 4], path.xy[k + 5]);
        k += 6;
        break;
      case TwinPath::Op::close:
        cairo_close_path(cr);
        break;
    }
  }
}

// Fills (and strokes) every outline of the twin in the current source, the twin's view box
// stretched over `width` x `height` user units at the origin.
void draw_twin(cairo_t* cr, const Twin& twin, double width, double height) {
  cairo_save(cr);
  cairo_scale(cr, width / twin.width, height / twin.height);
  for (const TwinPath& p : twin.paths) {
    add_twin_path(cr, p);
    cairo_set_fill_rule(cr, p.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (p.stroke_width > 0) {
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, p.stroke_width);
      cairo_set_line_cap(cr, p.stroke_cap == "round"    ? CAIRO_LINE_CAP_ROUND
                             : p.stroke_cap == "square" ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, p.stroke_join == "round"   ? CAIRO_LINE_JOIN_ROUND
                              : p.stroke_join == "bevel" ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace

// The twin drawn once as coverage of `width` x `height` device pixels: later glyphs of that size
// are this mask in their ink.
cairo_surface_t* CairoCanvas::twin_mask(int id, int width, int height) {
  auto& slot = masks_[{id, width, height}];
  if (slot) return slot.get();
  const Twin* twin = glyphs_.twin(id);
  Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  cairo_t* cr = cairo_create(mask.get());
  cairo_set_source_rgb(cr, 0, 0, 0);
  draw_twin(cr, *twin, width, height);
  cairo_destroy(cr);
  cairo_surface_flush(mask.get());
  slot = std::move(mask);
  return slot.get();
}

void CairoCanvas::paint_image_glyph(int id, double x, double y) {
  const Glyph& glyph = glyphs_.at(id);
  const int left = twips_to_px(x), top = twips_to_px(y);
  const int w = glyph.bitmap.width, h = glyph.bitmap.height;
  if (misses(left, static_cast<double>(left) + w)) return;
  coloured_bitmap_ = coloured_bitmap_ || !glyph.grey;
  const std::uint32_t colour = ink(left, static_cast<double>(left) + w);
  const double dx = device_x(left), dy = top * scale_;
  cairo_t* cr = cr_;
  if (scale_ == 1 && glyph.opaque && colour == kBlack && copies_pixels_) {
    // An opaque bitmap pixel for pixel is a copy of its rows: done here, it costs a fraction of a
    // composite through cairo.
    const int x0 = std::max(0, static_cast<int>(dx)), y0 = std::max(0, static_cast<int>(dy));
    const int x1 = std::min(device_width_, static_cast<int>(dx) + w);
    const int y1 = std::min(device_height_, static_cast<int>(dy) + h);
    if (x0 >= x1 || y0 >= y1) return;
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = y0; y < y1; ++y)
      std::memcpy(data + std::ptrdiff_t{y} * stride + std::ptrdiff_t{x0} * 4,
                  &glyph.bitmap.pixels[static_cast<std::size_t>(y - static_cast<int>(dy)) * w +
                                       static_cast<std::size_t>(x0 - static_cast<int>(dx))],
                  static_cast<std::size_t>(x1 - x0) * 4);
    cairo_surface_mark_dirty_rectangle(surface_, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  if (scale_ == 1) {
    // The bitmap pixel for pixel.
    cairo_set_source_surface(cr, bitmap_surface(id, colour), dx, dy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, dx, dy, w, h);
    cairo_fill(cr);
    return;
  }
  const double dw = w * scale_, dh = h * scale_;
  if (const Twin* twin = glyphs_.twin(id)) {
    if (whole(dx) && whole(dy) && whole(dw) && whole(dh)) {
      set_ink(cr, colour);
      cairo_mask_surface(
          cr, twin_mask(id, static_cast<int>(std::lround(dw)), static_cast<int>(std::lround(dh))),
          std::round(dx), std::round(dy));
      return;
    }
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    set_ink(cr, colour);
    draw_twin(cr, *twin, dw, dh);
    cairo_restore(cr);
    return;
  }
  // No twin: the bitmap, scaled.
  cairo_save(cr);
  cairo_translate(cr, dx, dy);
  cairo_scale(cr, scale_, scale_);
  cairo_set_source_surface(cr, bitmap_surface(id, colour), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

namespace {

// The glyph font of pages: a CFF font made from the twins of the pass and the dots,
// which cairo embeds by copying its glyph programs (a Type 3 font of the same outlines
// costs cairo a printed number for every point, twice). A glyph is an outline moved by its
// distance below the top line of its system's staff, so that every glyph of a system stands on
// one baseline and the page shows a system as one run of glyphs spaced by whole numbers.
constexpr double kEmPx = 64;  // canvas pixels to the font's em
constexpr double kUnitsPerPx = 1000 / kEmPx;
// The font's box on every side of a glyph's origin, in units: wider than any line of a page.
constexpr int kReachUnits = 16000;
// A staff line: an upright rectangle this wide at least (twips), no taller than kThinTwips.
constexpr double kStaffLineTwips = 900;
constexpr double kThinTwips = 30;
// Upright lines no longer than this either way (twips) are glyphs: bar lines, ledger lines and
// the like, of a few sizes in a score; longer ones are filled.
constexpr double kShortLineTwips = 600;
constexpr double kStaffTopToMiddle = 2 * kStaffSpace;
// A glyph's offset below its baseline is kept to 1/16 twip, so that the same placement on
// another system is the same glyph.
constexpr double kOffsetSteps = 16;

void add_point(FontOutline& outline, double px, double py, bool on) {
  outline.points.push_back({px * kUnitsPerPx, -py * kUnitsPerPx, on});
}

void close_contour(FontOutline& outline, std::size_t first) {
  if (outline.points.size() <= first) return;
  // A closing line back to the start is implied.
  while (outline.points.size() > first + 1) {
    const auto& a = outline.points.back();
    const auto& b = outline.points[first];
    if (!a.on || a.x != b.x || a.y != b.y) break;
    outline.points.pop_back();
  }
  if (outline.points.size() < first + 3) {
    outline.points.resize(first);
    return;
  }
  outline.ends.push_back(static_cast<int>(outline.points.size()) - 1);
}

// One twin path in font units, the glyph's top-left corner at (0, dy) canvas pixels.
FontOutline twin_outline(const TwinPath& path, double sx, double sy, double dy) {
  FontOutline outline;
  std::size_t first = 0, k = 0;
  for (const TwinPath::Op op : path.ops) {
    switch (op) {
      case TwinPath::Op::move:
        close_contour(outline, first);
        first = outline.points.size();
        add_point(outline, path.xy[k] * sx, path.xy[k + 1] * sy + dy, true);
        k += 2;
        break;
      case TwinPath::Op::line: {
        const double x = path.xy[k] * sx, y = path.xy[k + 1] * sy + dy;
        k += 2;
        if (!outline.points.empty() && outline.points.size() > first) {
          const auto& last = outline.points.back();
          if (last.on && last.x == x * kUnitsPerPx && last.y == -y * kUnitsPerPx) break;
        }
        add_point(outline, x, y, true);
        break;
      }
      case TwinPath::Op::cubic:
        add_point(outline, path.xy[k] * sx, path.xy[k + 1] * sy + dy, false);
        add_point(outline, path.xy[k + 2] * sx, path.xy[k + 3] * sy + dy, false);
        add_point(outline, path.xy[k + 4] * sx, path.xy[k + 5] * sy + dy, true);
        k += 6;
        break;
      case TwinPath::Op::close:
        close_contour(outline, first);
        first = outline.points.size();
        break;
    }
  }
  close_contour(outline, first);
  return outline;
}

// The outline grown by half of `width` font units on every side: the path filled and stroked.
void embolden(FontOutline& outline, double width) {
  if (outline.ends.empty()) return;
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> contours;
  points.reserve(outline.points.size());
  for (const auto& p : outline.points) {
    points.push_back({std::lround(p.x * 64), std::lround(p.y * 64)});
    tags.push_back(p.on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CUBIC);
  }
  for (const int end : outline.ends) contours.push_back(static_cast<short>(end));
  FT_Outline ft{};
  ft.n_contours = static_cast<short>(contours.size());
  ft.n_points = static_cast<short>(points.size());
  ft.points = points.data();
  ft.tags = tags.data();
  ft.contours = contours.data();
  const FT_Pos strength = std::lround(width * 64);
  if (FT_Outline_EmboldenXY(&ft, strength, strength) != 0) return;
  for (std::size_t i = 0; i < points.size(); ++i) {
    outline.points[i].x = static_cast<double>(points[i].x) / 64;
    outline.points[i].y = static_cast<double>(points[i].y) / 64;
  }
}

FontOutline glyph_outline(const Twin& twin, double width, double height, double dy) {
  FontOutline glyph;
  const double sx = width / twin.width, sy = height / twin.height;
  for (const TwinPath& path : twin.paths) {
    FontOutline part = twin_outline(path, sx, sy, dy);
    if (path.even_odd) {
      part.orient_even_odd();
    } else {
      part.orient_non_zero();
    }
    if (path.stroke_width > 0) embolden(part, path.stroke_width * sx * kUnitsPerPx);
    glyph.append(part);
  }
  return glyph;
}

FontOutline disc_outline(double r, double dy) {
  // A circle of four curves, as cairo draws one.
  constexpr double kArc = 0.5522847498307936;
  FontOutline o;
  const double c = r * kArc;
  add_point(o, r, dy, true);
  add_point(o, r, dy - c, false);
  add_point(o, c, dy - r, false);
  add_point(o, 0, dy - r, true);
  add_point(o, -c, dy - r, false);
  add_point(o, -r, dy - c, false);
  add_point(o, -r, dy, true);
  add_point(o, -r, dy + c, false);
  add_point(o, -c, dy + r, false);
  add_point(o, 0, dy + r, true);
  add_point(o, c, dy + r, false);
  add_point(o, r, dy + c, false);
  o.ends.push_back(11);
  o.orient_non_zero();
  return o;
}

FontOutline rectangle_outline(double w, double h, double dy) {
  FontOutline o;
  add_point(o, 0, dy, true);
  add_point(o, 0, dy + h, true);
  add_point(o, w, dy + h, true);
  add_point(o, w, dy, true);
  o.ends.push_back(3);
  o.orient_non_zero();
  return o;
}

FT_Library freetype_library() {
  static const FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw RenderError("Nelze kreslit: FreeType nelze spustit");
    return l;
  }();
  return library;
}

// The font's bytes and FreeType's face of them, freed with cairo's font face.
struct FaceData {
  std::string bytes;
  FT_Face face = nullptr;
};

const cairo_user_data_key_t kFaceKey{};

// Sorts a quad's corners so that it turns as rectangles do: quads filled as one path then add
// up under the non-zero rule instead of cancelling where they overlap.
void orient_quad(std::array<double, 8>& q) {
  double area = 0;
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    area += q[2 * k] * q[2 * n + 1] - q[2 * n] * q[2 * k + 1];
  }
  if (area >= 0) return;
  std::swap(q[2], q[6]);
  std::swap(q[3], q[7]);
}

}  // namespace

void CairoCanvas::paint_page_glyph(int id, double x, double y) {
  if (!page_open_) throw RenderError("Kreslení stránky bez stránky");
  const Twin* twin = glyphs_.twin(id);
  if (twin == nullptr) {
    // The bitmap is opaque: it covers what was drawn before it, so that is shown first.
    flush_page();
    const Glyph& glyph = glyphs_.at(id);
    cairo_t* cr = cr_;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, kRasterTwipsPerPx, kRasterTwipsPerPx);
    cairo_set_source_surface(cr, bitmap_surface(id, kBlack), 0, 0);
    cairo_rectangle(cr, 0, 0, glyph.bitmap.width, glyph.bitmap.height);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  const Glyph& glyph = glyphs_.at(id);
  page_glyphs_.push_back(
      {{id, static_cast<double>(glyph.bitmap.width), static_cast<double>(glyph.bitmap.height), 0},
       x,
       y});
}

unsigned long CairoCanvas::font_glyph(const GlyphKey& key) {
  const auto [at, added] = font_index_.try_emplace(key, font_outlines_.size() + 1);
  if (!added) return at->second;
  const double dy = key.offset / kOffsetSteps / kRasterTwipsPerPx;
  if (key.kind >= 0) {
    const Twin* twin = glyphs_.twin(key.kind);
    font_outlines_.push_back(glyph_outline(*twin, key.a, key.b, dy));
  } else if (key.kind == GlyphKey::kDisc) {
    font_outlines_.push_back(disc_outline(key.a, dy));
  } else {
    font_outlines_.push_back(rectangle_outline(key.a, key.b, dy));
  }
  return at->second;
}

void CairoCanvas::make_page_font() {
  auto data = std::make_unique<FaceData>();
  data->bytes = cff_font("RuvyGlyphs", font_outlines_, kReachUnits);
  if (FT_New_Memory_Face(freetype_library(), reinterpret_cast<const FT_Byte*>(data->bytes.data()),
                         static_cast<FT_Long>(data->bytes.size()), 0, &data->face) != 0)
    throw RenderError("Nelze kreslit: písmo značek nelze načíst");
  std::unique_ptr<cairo_font_face_t, FontFree> face(
      cairo_ft_font_face_create_for_ft_face(data->face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP));
  FT_Face ft_face = data->face;
  if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face.get(), &kFaceKey, data.get(), [](void* d) {
        auto* font = static_cast<FaceData*>(d);
        FT_Done_Face(font->face);
        delete font;
      }) != CAIRO_STATUS_SUCCESS) {
    face.reset();
    FT_Done_Face(ft_face);
    throw RenderError("Nelze kreslit: málo paměti");
  }
  data.release();
  page_font_ = std::move(face);
  font_glyphs_ = font_outlines_.size();
}

void CairoCanvas::draw_page_ties() {
  cairo_t* cr = cr_;
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Engraved ties: thick in the middle, thin at their tips; each its own part of one path,
  // filled once. The crescent is grown by half the tip pen on both sides, the outline a pen
  // of that width would stroke, with its ends cut square (a stroke costs cairo its whole
  // outline to bound it, and the ends' roundness is a fraction of a pixel at 300 dpi).
  constexpr double kGrow = kPageTieTipPen / 2;
  bool thin = false;
  cairo_new_path(cr);
  for (const PageTie& t : page_ties_) {
    const auto inner = crescent_inner(t.x, t.y, t.radius, t.start, t.sweep, kPageTieThickness);
    if (!inner) {
      thin = true;
      continue;
    }
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, t.x, t.y, t.radius + kGrow, -t.start, -(t.start + t.sweep));
    cairo_arc(cr, inner->x, inner->y, inner->radius - kGrow, -inner->start,
              -(inner->start + inner->sweep));
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  if (thin) {
    // Ties too small for a crescent: a line of the pen's width.
    for (const PageTie& t : page_ties_) {
      if (crescent_inner(t.x, t.y, t.radius, t.start, t.sweep, kPageTieThickness)) continue;
      cairo_new_sub_path(cr);
      if (t.sweep >= 2 * std::numbers::pi) {
        cairo_arc(cr, t.x, t.y, t.radius, 0, 2 * std::numbers::pi);
        cairo_close_path(cr);
      } else {
        cairo_arc_negative(cr, t.x, t.y, t.radius, -t.start, -(t.start + t.sweep));
      }
    }
    cairo_set_line_width(cr, kPageLineWidth);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  page_ties_.clear();
}

void CairoCanvas::flush_page() {
  cairo_t* cr = cr_;
  // The systems of the page, by the top lines of their staves.
  std::vector<double> staff_lines;
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (auto& q : page_lines_) {
    const double w = q[4] - q[0], h = q[5] - q[1];
    const bool upright = q[1] == q[3] && q[2] == q[4] && q[5] == q[7] && q[0] == q[6];
    if (upright && w >= kStaffLineTwips && h <= kThinTwips) {
      // A staff line: a rectangle filled on its own, which readers snap to whole pixels as
      // they snap no glyph and no path of many parts.
      staff_lines.push_back(q[1]);
      cairo_rectangle(cr, q[0], q[1], w, h);
      cairo_fill(cr);
      continue;
    }
    if (upright && w > 0 && h > 0 && w <= kShortLineTwips && h <= kShortLineTwips) {
      // Bar and ledger lines: a glyph of their size, one number in the system's run of glyphs.
      page_glyphs_.push_back(
          {{GlyphKey::kRectangle, w / kRasterTwipsPerPx, h / kRasterTwipsPerPx, 0}, q[0], q[1]});
      continue;
    }
    page_fills_.push_back(q);
  }
  cairo_restore(cr);
  page_lines_.clear();
  if (!page_fills_.empty()) {
    // Stems, beams and slanted lines: one path, filled once.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_new_path(cr);
    for (auto& q : page_fills_) {
      orient_quad(q);
      cairo_move_to(cr, q[0], q[1]);
      for (int k = 2; k < 8; k += 2) cairo_line_to(cr, q[k], q[k + 1]);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    page_fills_.clear();
  }
  if (!page_ties_.empty()) draw_page_ties();
  if (page_glyphs_.empty()) return;

  std::vector<double> tops;
  std::sort(staff_lines.begin(), staff_lines.end());
  for (std::size_t i = 0; i < staff_lines.size(); ++i)
    if (i == 0 || staff_lines[i] - staff_lines[i - 1] > 1.5 * kStaffSpace)
      tops.push_back(staff_lines[i]);
  if (tops.empty()) tops.push_back(0);

  struct Placed {
    double baseline, x;
    unsigned long index;
  };
  std::vector<Placed> placed;
  placed.reserve(page_glyphs_.size());
  for (PageGlyph& g : page_glyphs_) {
    const double middle =
        g.key.kind == GlyphKey::kDisc ? g.y : g.y + g.key.b * kRasterTwipsPerPx / 2;
    // The system whose staff is nearest to the glyph's middle.
    auto at = std::lower_bound(tops.begin(), tops.end(), middle - kStaffTopToMiddle);
    double baseline = at == tops.end() ? tops.back() : *at;
    if (at != tops.begin() &&
        (at == tops.end() || std::abs(*(at - 1) + kStaffTopToMiddle - middle) <
                                 std::abs(*at + kStaffTopToMiddle - middle)))
      baseline = *(at - 1);
    g.key.offset = std::round((g.y - baseline) * kOffsetSteps);
    placed.push_back({baseline, g.x, font_glyph(g.key)});
  }
  page_glyphs_.clear();
  if (!page_font_ || font_outlines_.size() > font_glyphs_) make_page_font();
  // A system at a time, left to right: cairo then writes each system as a run on one line.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.baseline != b.baseline ? a.baseline < b.baseline : a.x < b.x;
  });
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(placed.size());
  for (const Placed& p : placed) glyphs.push_back({p.index, p.x, p.baseline});
  cairo_save(cr);
  cairo_set_font_face(cr, page_font_.get());
  // A font unit is a canvas pixel, as the glyph's bitmap has it; positions exact, not hinted.
  cairo_matrix_t size;
  cairo_matrix_init_scale(&size, kEmPx * kRasterTwipsPerPx, kEmPx * kRasterTwipsPerPx);
  cairo_set_font_matrix(cr, &size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The glyphs stand for no text: one cluster of all of them over no characters, which a PDF
  // says with an empty ActualText, so readers extract nothing for the notes.
  const cairo_text_cluster_t none{0, static_cast<int>(glyphs.size())};
  cairo_show_text_glyphs(cr, "", 0, glyphs.data(), static_cast<int>(glyphs.size()), &none, 1,
                         cairo_text_cluster_flags_t{});
  cairo_restore(cr);
}

void CairoCanvas::line(double x1, double y1, double x2, double y2) {
  cairo_t* cr = cr_;
  if (mode_ == Mode::pages) {
    if (!page_open_) throw RenderError("Kreslení stránky bez stránky");
    // The outline of the line's stroke with square ends: the same shape, filled.
    const double half = kPageLineWidth / 2;
    const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
    if (dx == 0 || dy == 0) {
      const double left = std::min(x1, x2) - half, right = std::max(x1, x2) + half;
      const double top = std::min(y1, y2) - half, bottom = std::max(y1, y2) + half;
      page_lines_.push_back({left, top, right, top, right, bottom, left, bottom});
      return;
    }
    const double ux = dx / length * half, uy = dy / length * half;  // along, half a width
    page_lines_.push_back({x1 - ux - uy, y1 - uy + ux, x2 + ux - uy, y2 + uy + ux, x2 + ux + uy,
                           y2 + uy - ux, x1 - ux + uy, y1 - uy - ux});
    return;
  }
  const int a = twips_to_px(x1), b = twips_to_px(y1), c = twips_to_px(x2), d = twips_to_px(y2);
  const double left = std::min(a, c), right = std::max(a, c) + 1.0;
  if (misses(left, right)) return;
  set_ink(cr, ink(left, right));
  if (a == c || b == d) {
    // Whole device pixels, so the staff and bar lines are as dark and sharp at every scale.
    const double limit = device_width_ + 2.0;
    double x0 = std::clamp(std::round(device_x(left)), -2.0, limit);
    double x1d = std::clamp(std::round(device_x(right)), -2.0, limit);
    double y0 = std::round(std::min(b, d) * scale_);
    double y1d = std::round((std::max(b, d) + 1.0) * scale_);
    if (x1d <= x0) x1d = x0 + 1;
    if (y1d <= y0) y1d = y0 + 1;
    cairo_rectangle(cr, x0, y0, x1d - x0, y1d - y0);
    cairo_fill(cr);
    return;
  }
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, scale_);
  cairo_move_to(cr, device_x(a + 0.5), (b + 0.5) * scale_);
  cairo_line_to(cr, device_x(c + 0.5), (d + 0.5) * scale_);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CairoCanvas::disc(double x, double y, double radius) {
  cairo_t* cr = cr_;
  radius = std::abs(radius);
  if (mode_ == Mode::pages) {
    if (!page_open_) throw RenderError("Kreslení stránky bez stránky");
    if (!(radius > 0)) return;
    // A dot is a glyph of the page font, one per radius.
    page_glyphs_.push_back({{GlyphKey::kDisc, radius / kRasterTwipsPerPx, 0, 0}, x, y});
    return;
  }
  const double cx = twips_to_paint(x), cy = twips_to_paint(y), r = radius / kRasterTwipsPerPx;
  if (misses(cx - r, cx + r)) return;
  set_ink(cr, ink(cx - r, cx + r));
  cairo_new_path(cr);
  cairo_arc(cr, device_x(cx), cy * scale_, r * scale_, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
}

void CairoCanvas::polygon(std::span<const Point> points) {
  if (points.empty()) return;
  cairo_t* cr = cr_;
  if (mode_ == Mode::pages) {
    if (!page_open_) throw RenderError("Kreslení stránky bez stránky");
    if (points.size() == 4) {
      // Held back and filled in one path with the page's other stems and beams (flush_page).
      std::array<double, 8> q{};
      for (std::size_t k = 0; k < 4; ++k) {
        q[2 * k] = points[k].x;
        q[2 * k + 1] = points[k].y;
      }
      page_fills_.push_back(q);
      return;
    }
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_new_path(cr);
    for (const Point& p : points) cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  // Edges in canvas pixels: a block from x to x + 15 twips covers the one column a line at x does.
  double left = points[0].x, right = left;
  for (const Point& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
  }
  left /= kRasterTwipsPerPx;
  right /= kRasterTwipsPerPx;
  if (misses(left, right)) return;
  set_ink(cr, ink(left, right));
  cairo_new_path(cr);
  for (const Point& p : points)
    cairo_line_to(cr, device_x(p.x / kRasterTwipsPerPx), p.y / kRasterTwipsPerPx * scale_);
  cairo_close_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
}

void CairoCanvas::arc(double x, double y, double radius, double start, double end) {
  cairo_t* cr = cr_;
  radius = std::abs(radius);
  const double sweep = arc_sweep(start, end);
  if (!(sweep > 0)) return;
  if (mode_ == Mode::pages) {
    if (!page_open_) throw RenderError("Kreslení stránky bez stránky");
    // Held back and drawn with the page's other ties in one path (flush_page).
    page_ties_.push_back({x, y, radius, start, sweep});
    return;
  }
  const double cx = twips_to_paint(x), cy = twips_to_paint(y), r = radius / kRasterTwipsPerPx;
  const auto [left, right] = arc_x_extent(cx, r, start, sweep);
  if (misses(left - 1, right + 1)) return;
  cairo_save(cr);
  set_ink(cr, ink(left, right));
  arc_path(cr, device_x(cx), cy * scale_, r * scale_, start, sweep);
  // A pen one canvas pixel wide with square ends, as ties have always been drawn.
  cairo_set_line_width(cr, scale_);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CairoCanvas::text(const std::string& utf8, double x, double y, double size, TextAlign align) {
  if (mode_ == Mode::pages && !page_open_) throw RenderError("Kreslení stránky bez stránky");
  if (mode_ == Mode::image) {
    // A line far from the image is skipped before it is shaped: no character of the face is
    // two ems wide per byte of it.
    const double anchor = x / kRasterTwipsPerPx, em = size / kRasterTwipsPerPx;
    const double most = 2 * em * static_cast<double>(utf8.size());
    if (misses(anchor - most - em, anchor + most + em)) return;
  }
  if (!text_) text_ = std::make_unique<SerifText>();
  cairo_t* cr = cr_;
  cairo_save(cr);
  if (mode_ == Mode::image) {
    // Canvas pixels in device pixels; the text in canvas pixels.
    cairo_scale(cr, scale_, scale_);
    cairo_translate(cr, -origin_px_, 0);
    x /= kRasterTwipsPerPx;
    y /= kRasterTwipsPerPx;
    size /= kRasterTwipsPerPx;
    // Text wholly outside the image is skipped, as other items are; an em each side is room
    // for glyphs that reach past their advance.
    const double advance = text_->width(cr, utf8, size);
    const double left = align == TextAlign::centre  ? x - advance / 2
                        : align == TextAlign::right ? x - advance
                                                    : x;
    if (misses(left - size, left + advance + size)) {
      cairo_restore(cr);
      return;
    }
  }
  const double ink_left = x;  // the highlight is judged by the anchor
  set_ink(cr, mode_ == Mode::image ? ink(ink_left, ink_left) : kBlack);
  text_->show(cr, utf8, x, y, size, align);
  cairo_restore(cr);
}

void CairoCanvas::begin_page(double width, double height) {
  if (mode_ != Mode::pages) Canvas::begin_page(width, height);
  if (!(width > 0 && height > 0)) throw RenderError("Neplatná velikost stránky");
  flush_page();
  if (page_open_) cairo_show_page(cr_);
  const double scale = std::min(paper_width_ / width, paper_height_ / height);
  // The paper white first: cairo's PDF surface then keeps one rectangle as the region its later
  // operations cover, instead of growing a region of every glyph's box operation by operation.
  cairo_identity_matrix(cr_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  cairo_scale(cr_, scale, scale);
  page_open_ = true;
  ++page_count_;
  width_ = width;
}

void CairoCanvas::clear() {
  begin_pass();
  if (mode_ != Mode::image) return;
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void CairoCanvas::set_view(View view) {
  scale_ = view.scale > 0 && std::isfinite(view.scale) ? view.scale : 1;
  origin_px_ = std::round(view.origin_x / kRasterTwipsPerPx);
}

void CairoCanvas::set_highlights(std::vector<Highlight> highlights) {
  highlights_ = std::move(highlights);
}

void CairoCanvas::finish() {
  if (mode_ == Mode::pages && page_open_) {
    flush_page();
    cairo_show_page(cr_);
    page_open_ = false;
  }
  cairo_surface_flush(surface_);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
    throw RenderError("Nelze kreslit: " + std::string(cairo_status_to_string(cairo_status(cr_))));
}

}  // namespace ruvy
