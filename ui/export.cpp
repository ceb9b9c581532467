#include "ui/export.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

namespace ruvy {

namespace {

// The grey image is painted in strips this wide (a view of the window's kind, in pixels).
constexpr int kStripPx = 4096;

void check_size(const QtCanvas& canvas, const std::string& path, int scale = 1) {
  check_png_width_px(canvas.size_px().width(), path, scale);
}

// At scale 1 the bitmaps pixel for pixel; magnified, the painter's device-pixel ratio makes the
// canvas draw its glyphs from their twins.
QImage render_checked(const QtCanvas& canvas, const std::string& path, int scale) {
  const QSize size = canvas.size_px();
  QImage grey(size * scale, QImage::Format_Grayscale8);
  if (grey.isNull()) throw ExportError(cannot_save_image(path) + ": na obrázek není dost paměti.");
  grey.setDotsPerMeterX(kScreenDotsPerMeter * scale);
  grey.setDotsPerMeterY(kScreenDotsPerMeter * scale);
  // Each strip is painted straight into its columns of the grey image, with the same view and
  // offset as before, so antialiased edges at strip boundaries come out as they always have.
  // A strip is a whole number of canvas pixels.
  uchar* const bits = grey.bits();
  const int strip_px = kStripPx / scale;
  for (int x0 = 0; x0 < size.width(); x0 += strip_px) {
    const int w = std::min(strip_px, size.width() - x0);
    QImage strip(bits + std::ptrdiff_t{x0} * scale, w * scale, size.height() * scale,
                 grey.bytesPerLine(), QImage::Format_Grayscale8);
    strip.setDevicePixelRatio(scale);
    QPainter painter(&strip);
    painter.translate(-x0, 0);
    canvas.paint(painter, QRect(x0, 0, w, size.height()));
  }
  return grey;
}

}  // namespace

QImage render_image(const QtCanvas& canvas, int scale) {
  check_png_scale(scale);
  check_size(canvas, "", scale);
  return render_checked(canvas, "", scale);
}

}  // namespace ruvy
