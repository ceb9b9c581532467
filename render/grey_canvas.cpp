#include "render/grey_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "render/arc_geometry.h"
#include "render/bmp.h"
#include "render/layout.h"
#include "render/pixels.h"

namespace ruvy {

namespace {

constexpr int kHeight = kRasterHeightPx;
// No PNG reader takes a wider picture; drawing further right is left out.
constexpr int kMaxColumns = 1'000'000;

int columns_for(double twips) { return std::min(width_to_px(twips), kMaxColumns); }

// x * a / 255, rounded, for bytes.
std::uint8_t mul255(unsigned x, unsigned a) {
  const unsigned t = x * a + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace

GreyCanvas::GreyCanvas(double width_hint) : width_(kWindowWidth) {
  reach(columns_for(std::max(width_hint, kWindowWidth)));
}

// Glyph numbers last one pass, and what was painted with them is already in the pixels.
void GreyCanvas::begin_pass() {
  pass_cache_.clear();
  glyphs_.clear();
}

void GreyCanvas::reach(int right) {
  right = std::min(right, kMaxColumns);
  if (right <= columns_) return;
  const int grown = std::min(kMaxColumns, std::max(right, columns_ * 2));
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(grown) * kHeight, 255);
  for (int y = 0; y < kHeight && columns_ > 0; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * grown],
                &pixels_[static_cast<std::size_t>(y) * columns_],
                static_cast<std::size_t>(columns_));
  pixels_ = std::move(pixels);
  const int old = columns_;
  columns_ = grown;
  for (const Span& span : pending_)
    if (span.right > old) fill_now({std::max(span.left, old), span.top, span.right, span.bottom});
}

int GreyCanvas::picture_id(const std::string& path) {
  if (auto hit = pass_cache_.find(path); hit != pass_cache_.end()) return hit->second;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RenderError("Nelze načíst obrázek " + path);
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') {
    if (in.bad()) throw RenderError("Nelze načíst obrázek " + path);
    throw RasterUnsupported("not a bitmap: " + path);
  }
  Bitmap bmp;
  try {
    bmp = decode_bmp(data);
  } catch (const BmpError&) {
    throw RenderError("Nelze načíst obrázek " + path);
  }
  Glyph glyph;
  glyph.width = bmp.width;
  glyph.height = bmp.height;
  glyph.grey.resize(bmp.pixels.size());
  for (std::size_t i = 0; i < bmp.pixels.size(); ++i) {
    const std::uint32_t p = bmp.pixels[i];
    const std::uint8_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    // Colour and transparency are blended by the window's toolkit its own way.
    if ((p >> 24) != 0xff || r != g || g != b)
      throw RasterUnsupported("not an opaque grey bitmap: " + path);
    glyph.grey[i] = r;
  }
  const int id = static_cast<int>(glyphs_.size());
  glyphs_.push_back(std::move(glyph));
  pass_cache_.emplace(path, id);
  return id;
}

void GreyCanvas::paint_picture_by_id(int id, double x, double y) {
  const Glyph& glyph = glyphs_.at(static_cast<std::size_t>(id));
  const int left = twips_to_px(x), top = twips_to_px(y);
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min<long long>(std::int64_t{left} + glyph.width, kMaxColumns);
  const int y1 = std::min(top + glyph.height, kHeight);
  if (x0 >= x1 || y0 >= y1) return;
  reach(x1);
  painted_ = true;
  for (int row = y0; row < y1; ++row)
    std::memcpy(&pixels_[static_cast<std::size_t>(row) * columns_ + x0],
                &glyph.grey[static_cast<std::size_t>(row - top) * glyph.width + (x0 - left)],
                static_cast<std::size_t>(x1 - x0));
}

void GreyCanvas::paint_picture(const std::string& path, double x, double y) {
  paint_picture_by_id(picture_id(path), x, y);
}

// Black, as lines are.
void GreyCanvas::fill(int left, int top, int right, int bottom) {
  const Span box{std::max(left, 0), std::max(top, 0), std::min(right, kMaxColumns),
                 std::min(bottom, kHeight)};
  if (box.left >= box.right || box.top >= box.bottom) return;
  if (box.right > columns_) pending_.push_back(box);
  fill_now(box);
}

void GreyCanvas::fill_now(const Span& box) {
  const int right = std::min(box.right, columns_);
  if (box.left >= right) return;
  painted_ = true;
  for (int row = box.top; row < box.bottom; ++row)
    std::memset(&pixels_[static_cast<std::size_t>(row) * columns_ + box.left], 0,
                static_cast<std::size_t>(right - box.left));
}

void GreyCanvas::line(double x1, double y1, double x2, double y2) {
  const int a = twips_to_px(x1), b = twips_to_px(y1), c = twips_to_px(x2), d = twips_to_px(y2);
  if (a != c && b != d) throw RasterUnsupported("slanted line");
  fill(std::min(a, c), std::min(b, d), std::max(a, c) + 1, std::max(b, d) + 1);
}

void GreyCanvas::blend(const CoverageMask& mask) {
  const int x0 = std::max(mask.left, 0), y0 = std::max(mask.top, 0);
  const int x1 = std::min(mask.left + mask.width, kMaxColumns);
  const int y1 = std::min(mask.top + mask.height, kHeight);
  if (x0 >= x1 || y0 >= y1) return;
  reach(x1);
  painted_ = true;
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = &pixels_[static_cast<std::size_t>(y) * columns_];
    for (int x = x0; x < x1; ++x) row[x] = mul255(row[x], 255 - mask.at(x, y));
  }
}

void GreyCanvas::disc(double x, double y, double radius) {
  blend(disc_coverage(twips_to_paint(x), twips_to_paint(y), radius / kRasterTwipsPerPx));
}

void GreyCanvas::arc(double x, double y, double radius, double start, double end) {
  blend(arc_coverage(twips_to_paint(x), twips_to_paint(y), radius / kRasterTwipsPerPx, start,
                     arc_sweep(start, end)));
}

void GreyCanvas::clear() {
  // The pixels are taken white; a wide picture's first pass need not whiten them again.
  if (painted_) std::fill(pixels_.begin(), pixels_.end(), 255);
  painted_ = false;
  pending_.clear();
  glyphs_.clear();
  pass_cache_.clear();
}

void GreyCanvas::set_width(double twips) {
  width_ = twips;
  reach(columns_for(twips));
}

GreyImage GreyCanvas::image() const {
  return {pixels_.data(), columns_for(width_), kHeight, static_cast<std::size_t>(columns_)};
}

}  // namespace ruvy
