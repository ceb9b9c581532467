#pragma once

#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

#include "render/canvas.h"

class QImage;
class QPainter;

namespace ruvy {

struct CanvasItem;

// The Qt raster backend: keeps a display list of what was drawn (the canvas keeps its contents
// until cleared) and paints only the part in view. Pixels are twips / 15.
class QtCanvas : public Canvas {
 public:
  QtCanvas();
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;
  ~QtCanvas() override;

  void begin_pass() override;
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
  // top-left pixel. White background included.
  void paint(QPainter& painter, const QRect& view) const;
  // Called after every change (drawing, clearing, resizing), so a widget can schedule a repaint.
  void set_on_change(std::function<void()> callback);

  // The display list in drawing order, for the exporters (see ui/qt_canvas_items.h).
  void for_each_item(const std::function<void(const CanvasItem&)>& visit) const;
  const QImage& item_image(const CanvasItem& item) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ruvy
