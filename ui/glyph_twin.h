#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <string>
#include <vector>

#include "render/twin_path.h"

class QPainter;
class QSvgRenderer;

namespace ruvy {

// The vector twin of one glyph image: the same picture as black SVG paths on no background, in
// the bitmap's pixel coordinates (its view box is the bitmap's size). The window draws it when
// its pixels are not the canvas's, the SVG export copies its paths.
class GlyphTwin {
 public:
  struct Path {
    std::string d;  // path data: numbers and path commands only
    bool even_odd = false;
    double stroke_width = 0;  // an outline stroke too, when above 0
    std::string stroke_cap;   // "butt", "round" or "square"
    std::string stroke_join;  // "miter", "round" or "bevel"
  };

  // The twin in `svg_path`, or null when the file is missing, unreadable or holds anything but
  // such paths: the caller then draws the bitmap, scaled.
  static std::shared_ptr<const GlyphTwin> load(const std::string& svg_path);

  GlyphTwin(const GlyphTwin&) = delete;
  GlyphTwin& operator=(const GlyphTwin&) = delete;
  ~GlyphTwin();

  QSizeF size() const { return size_; }
  const std::vector<Path>& paths() const { return paths_; }
  // Draws the twin stretched over `target`, in the painter's coordinates, in `ink`.
  void render(QPainter& painter, const QRectF& target, const QColor& ink = Qt::black) const;
  // The twin as a picture of `size` device pixels, `ink` on transparency: drawn one to one, it
  // is what render() gives at that size.
  QImage picture(QSize size, const QColor& ink = Qt::black) const;

 private:
  GlyphTwin() = default;
  QSizeF size_;
  std::vector<Path> paths_;
  std::unique_ptr<QSvgRenderer> renderer_;
};

}  // namespace ruvy
