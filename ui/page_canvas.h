#pragma once

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <unordered_map>

#include "render/canvas.h"

class QPagedPaintDevice;
namespace ruvy {
class GlyphTwin;
}

namespace ruvy {

// Pages painted onto a paged device (a PDF writer or a printer) through one QPainter, as
// vectors: lines, dots and ties are paths, and each glyph is drawn from its vector twin (the
// .svg beside the .bmp) when there is one. The bitmap is still read, as everywhere: it is the
// image the program requires and gives the glyph its size; without a twin it is drawn scaled.
//
// The device's page size is set by the caller; each begin_page scales the drawing's page onto
// the whole of the device's page.
class PageCanvas : public Canvas {
 public:
  explicit PageCanvas(QPagedPaintDevice& device);
  PageCanvas(const PageCanvas&) = delete;
  PageCanvas& operator=(const PageCanvas&) = delete;
  ~PageCanvas() override;

  void begin_pass() override;
  void paint_picture(const std::string& path, double x, double y) override;
  void line(double x1, double y1, double x2, double y2) override;
  void disc(double x, double y, double radius) override;
  void arc(double x, double y, double radius, double start, double end) override;
  void text(const std::string& utf8, double x, double y, double size, TextAlign align) override;
  void begin_page(double width, double height) override;
  void clear() override {}
  double width() const override { return width_; }
  void set_width(double twips) override { width_ = twips; }

  // Only pages `from` to `to` (counted from 1) reach the device; the others are laid out and
  // dropped. 0 and 0: every page.
  void set_page_range(int from, int to) {
    from_ = from;
    to_ = to;
  }
  // Pages that reached the device.
  int pages_printed() const { return pages_; }

  // Ends the last page; false when the device failed. Called by the destructor otherwise.
  bool finish();
  // How many glyphs were drawn from bitmaps because they had no usable twin.
  int bitmaps_drawn() const { return bitmaps_drawn_; }

 private:
  struct Glyph {
    QImage bitmap;
    std::shared_ptr<const GlyphTwin> twin;
    int pass = -1;
  };
  const Glyph& glyph(const std::string& path);
  // Whether the current page reaches the device; throws when there is no page at all.
  bool on_page() const;

  QPagedPaintDevice& device_;
  QPainter painter_;
  std::unordered_map<std::string, Glyph> glyphs_;
  int pass_ = 0;
  int pages_ = 0;        // begun on the device
  int page_number_ = 0;  // begun by the layout
  int from_ = 0, to_ = 0;
  bool skipping_ = false;
  int bitmaps_drawn_ = 0;
  double width_ = 0;
};

}  // namespace ruvy
