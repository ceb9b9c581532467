#include "ui/glyph_twin.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace ruvy {

namespace {

// A twin is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxTwinBytes = 1 << 20;

// Path data goes into the SVG export as it stands, so it may hold nothing that could end the
// attribute or start markup.
bool plain_path_data(std::string_view d) {
  if (d.empty()) return false;
  for (char c : d) {
    const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ' ' ||
                    c == ',' || c == 'e' || c == 'E' ||
                    std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool black(QStringView colour) {
  return colour.isEmpty() || colour == u"#000" || colour == u"#000000" || colour == u"black";
}

// One of `allowed`, or the first of them when the attribute is absent.
bool one_of(QStringView value, std::initializer_list<const char*> allowed, std::string& out) {
  if (value.isEmpty()) {
    out = *allowed.begin();
    return true;
  }
  for (const char* a : allowed) {
    if (value == QLatin1StringView(a)) {
      out = a;
      return true;
    }
  }
  return false;
}

}  // namespace

GlyphTwin::~GlyphTwin() = default;

std::shared_ptr<const GlyphTwin> GlyphTwin::load(const std::string& svg_path) {
  QFile file(QString::fromStdString(svg_path));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTwinBytes) return nullptr;
  const QByteArray data = file.readAll();

  std::shared_ptr<GlyphTwin> twin(new GlyphTwin);
  QXmlStreamReader xml(data);
  if (!xml.readNextStartElement() || xml.name() != u"svg") return nullptr;
  // The view box is the bitmap's pixel grid: it starts at the origin.
  const QStringList box =
      xml.attributes().value("viewBox").toString().split(' ', Qt::SkipEmptyParts);
  if (box.size() != 4) return nullptr;
  bool ok[4];
  double v[4];
  for (int i = 0; i < 4; ++i) v[i] = box[i].toDouble(&ok[i]);
  if (!(ok[0] && ok[1] && ok[2] && ok[3]) || v[0] != 0 || v[1] != 0 || !(v[2] > 0) || !(v[3] > 0) ||
      !std::isfinite(v[2]) || !std::isfinite(v[3]))
    return nullptr;
  twin->size_ = QSizeF(v[2], v[3]);

  while (xml.readNextStartElement()) {
    if (xml.name() != u"path") return nullptr;
    const QXmlStreamAttributes a = xml.attributes();
    Path p;
    p.d = a.value("d").toString().toStdString();
    if (!plain_path_data(p.d) || !black(a.value("fill"))) return nullptr;
    const QStringView rule = a.value("fill-rule");
    if (!rule.isEmpty() && rule != u"nonzero" && rule != u"evenodd") return nullptr;
    p.even_odd = rule == u"evenodd";
    const QStringView stroke = a.value("stroke");
    if (!stroke.isEmpty() && stroke != u"none") {
      if (!black(stroke)) return nullptr;
      bool number = true;
      p.stroke_width = 1;  // SVG's default
      if (a.hasAttribute("stroke-width"))
        p.stroke_width = a.value("stroke-width").toDouble(&number);
      if (!number || !(p.stroke_width >= 0) || !std::isfinite(p.stroke_width)) return nullptr;
    }
    if (!one_of(a.value("stroke-linecap"), {"butt", "round", "square"}, p.stroke_cap) ||
        !one_of(a.value("stroke-linejoin"), {"miter", "round", "bevel"}, p.stroke_join))
      return nullptr;
    twin->paths_.push_back(std::move(p));
    xml.skipCurrentElement();
  }
  if (xml.hasError()) return nullptr;
  // Nothing after the root element either.
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) return nullptr;
  }
  if (xml.hasError() || twin->paths_.empty()) return nullptr;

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
    p.fillRect(out.rect(), ink);
  }
  return out;
}

}  // namespace ruvy
