#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "render/canvas.h"

class QImage;
class QPainter;

namespace ruvy {

// A glyph image from its file: bitmaps through the program's strict decoder (Qt's own paints the
// missing rows of a truncated file black), other formats through Qt. Null when the file cannot
// be read.
QImage load_glyph_image(const std::string& path);

struct CanvasItem;
class GlyphTwin;

// The Qt raster backend: keeps a display list of what was drawn (the canvas keeps its contents
// until cleared) and paints only the part in view. Pixels are twips / 15.
class QtCanvas : public Canvas {
 public:
  QtCanvas();
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;
  ~QtCanvas() override;

  void begin_pass() override;
  void reserve(std::size_t items) override;
  int picture_id(const std::string& path) override;
  void paint_picture_by_id(int id, double x, double y) override;
  void paint_picture(const std::string& path, double x, double y) override;
  void line(double x1, double y1, double x2, double y2) override;
  void disc(double x, double y, double radius) override;
  void arc(double x, double y, double radius, double start, double end) override;
  void clear() override;
  double width() const override;
  void set_width(double twips) override;

  // The whole canvas in pixels: width / 15 by 2055 / 15 (137).
  QSize size_px() const;
  // Paints what intersects `view` (canvas pixels) onto `painter`, whose origin is the canvas's
  // top-left pixel. White background included. Images are the bitmaps pixel for pixel when the
  // painter's pixels are the canvas's; on a device-pixel ratio other than 1 or through a scaling
  // transform they are their vector twins (the bitmap, scaled, where a twin is missing).
  void paint(QPainter& painter, const QRect& view) const;
  // Parts of the score drawn in a colour instead of black: every item except the staff lines
  // whose middle lies in [from, to) twips. The window marks an element this way by its pieces.
  struct Highlight {
    double from = 0, to = 0;
    QColor colour;
    friend bool operator==(const Highlight&, const Highlight&) = default;
  };
  void set_highlights(std::vector<Highlight> highlights);
  const std::vector<Highlight>& highlights() const;

  // Called when the canvas is cleared or resized, so a widget can follow its width and schedule
  // a repaint: once or twice per drawing pass (which ends with set_width), never per item.
  void set_on_change(std::function<void()> callback);

  // The display list in drawing order, for the exporters (see ui/qt_canvas_items.h).
  void for_each_item(const std::function<void(const CanvasItem&)>& visit) const;
  const QImage& item_image(const CanvasItem& item) const;
  // The vector twin of an image item (ui/glyph_twin.h), read from its file on first use and kept
  // with the image; null when there is none, and then the bitmap stands in for it.
  const GlyphTwin* item_twin(const CanvasItem& item) const;
  // What the display list holds in memory, in bytes (images not counted).
  std::size_t memory_bytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ruvy
