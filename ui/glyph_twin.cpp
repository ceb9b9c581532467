/*
 * Loads a glyph's vector twin from an SVG file and draws it with Qt. load() has read_twin check
 * the file and hands the file's bytes to a QSvgRenderer, which render() and picture() share. Black
 * ink is drawn straight through the renderer; another ink goes by way of picture().
 */
#include "ui/glyph_twin.h"

#include "render/glyph_set.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace ruvy {

GlyphTwin::~GlyphTwin() = default;

std::shared_ptr<const GlyphTwin> GlyphTwin::load(const std::string& svg_path) {
  // The one twin reader decides what is a twin; Qt only draws it.
  const std::optional<Twin> read = read_twin(svg_path);
  if (!read) return nullptr;
  QFile file(QString::fromStdString(svg_path));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray data = file.readAll();
  std::shared_ptr<GlyphTwin> twin(new GlyphTwin);
  twin->size_ = QSizeF(read->width, read->height);
  // The paths are copied out as data beside the renderer, so paths() needs no second parse of the
  // SVG.
  for (const TwinPath& p : read->paths)
    twin->paths_.push_back({p.d, p.even_odd, p.stroke_width, p.stroke_cap, p.stroke_join});
  twin->renderer_ = std::make_unique<QSvgRenderer>(data);
  if (!twin->renderer_->isValid()) return nullptr;
  return twin;
}

void GlyphTwin::render(QPainter& painter, const QRectF& target, const QColor& ink) const {
  if (ink == QColor(Qt::black)) {
    renderer_->render(&painter, target);
    return;
  }
  // Another colour: the twin goes through a picture as sharp as the device.
  const QRectF device = painter.deviceTransform().mapRect(target);
  // A target 10 units wide under a 1.5 scale asks for 15 pixels. Rounding up to at least 1 keeps a
  // tiny target from making a null image.
  const QImage tinted = picture(QSize(std::max(1, static_cast<int>(std::ceil(device.width()))),
                                      std::max(1, static_cast<int>(std::ceil(device.height())))),
                                ink);
  if (tinted.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, tinted);
  painter.restore();
}

QImage GlyphTwin::picture(QSize size, const QColor& ink) const {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  out.fill(Qt::transparent);
  QPainter p(&out);
  renderer_->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  if (ink != QColor(Qt::black)) {
    // The colour wherever there is ink.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps the alpha already drawn, so antialiased edges stay soft in the new ink.
    p.fillRect(out.rect(), ink);
  }
  return out;
}

}  // namespace ruvy
