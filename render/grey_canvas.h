#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/canvas.h"
#include "render/coverage.h"
#include "render/pixels.h"

namespace ruvy {

// The canvas cannot paint this the way the window does (a glyph file that is not an opaque grey
// bitmap, a slanted line): the caller paints it with the window's backend instead.
class RasterUnsupported : public RenderError {
 public:
  using RenderError::RenderError;
};

// The window's strip painted straight into grey pixels, with no toolkit: the same pixel rule
// (render/pixels.h), the glyph bitmaps pixel for pixel, axis-parallel lines as whole pixels,
// discs and arcs from their coverage masks (render/coverage.h), each call painted as it comes,
// later over earlier. The window's canvas paints the same calls to the same pixels.
class GreyCanvas : public Canvas {
 public:
  // `width_hint`: the width in twips the pass will end at, if known, so the pixels are taken once.
  explicit GreyCanvas(double width_hint = 0);

  void begin_pass() override;
  int picture_id(const std::string& path) override;
  void paint_picture_by_id(int id, double x, double y) override;
  void paint_picture(const std::string& path, double x, double y) override;
  void line(double x1, double y1, double x2, double y2) override;
  void disc(double x, double y, double radius) override;
  void arc(double x, double y, double radius, double start, double end) override;
  void clear() override;
  double width() const override { return width_; }
  void set_width(double twips) override;

  // The picture so far: ceil(width / 15) by 137 pixels (at most 1,000,000 wide), white where
  // nothing was drawn. Valid until the next drawing call.
  GreyImage image() const;

 private:
  struct Glyph {
    int width = 0, height = 0;
    std::vector<std::uint8_t> grey;
  };

  // A filled box that reaches right of the columns there are: the rest of it is painted when
  // they grow, before anything else can be painted there.
  struct Span {
    int left, top, right, bottom;
  };

  // Columns [0, right) exist in the pixels; they grow as drawing reaches further right.
  void reach(int right);
  void fill(int left, int top, int right, int bottom);
  void fill_now(const Span& box);
  void blend(const CoverageMask& mask);

  double width_;
  int columns_ = 0;       // pixels_ is columns_ x kRasterHeightPx
  bool painted_ = false;  // anything but white since the pixels were taken or cleared
  std::vector<std::uint8_t> pixels_;
  std::vector<Span> pending_;  // the staff reaches far right of any picture's end
  std::vector<Glyph> glyphs_;
  std::unordered_map<std::string, int> pass_cache_;
};

}  // namespace ruvy
