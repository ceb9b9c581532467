#include "ui/page_canvas.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "pdf/outline_font.h"
#include "render/bmp.h"

namespace ruvy {

namespace {

constexpr double kTwipsPerPx = 15;  // a glyph bitmap's pixel, as the window shows it
// In the drawing's twips (a staff space is 90).
constexpr double kLineWidth = 12;
constexpr double kTieThickness = 14;  // in the middle; a tie thins to a point at its ends
constexpr double kTieTipPen = 4;      // rounds the tips

constexpr double kDegrees = 180 / std::numbers::pi;

// Bitmaps through the same strict decoder as the other backends; other formats are Qt's.
QImage load_image(const std::string& path) {
  QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  if (!data.startsWith("BM")) return QImage::fromData(data);
  Bitmap bmp;
  try {
    bmp = decode_bmp(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                               static_cast<std::size_t>(data.size())));
  } catch (const BmpError&) {
    return {};
  }
  QImage image(bmp.width, bmp.height, QImage::Format_ARGB32);
  if (image.isNull()) return {};
  bool opaque = true;
  for (int y = 0; y < bmp.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < bmp.width; ++x) {
      row[x] = bmp.at(x, y);
      opaque = opaque && (row[x] >> 24) == 0xff;
    }
  }
  // An opaque glyph goes into a PDF without a mask.
  return opaque ? image.convertToFormat(QImage::Format_RGB32) : image;
}

// The twin of "…/name.bmp" is "…/name.svg".
std::string twin_path(const std::string& path) {
  if (path.size() < 4) return {};
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext != ".bmp") return {};
  return path.substr(0, path.size() - 4) + ".svg";
}

QPointF on_circle(double x, double y, double radius, double angle) {
  // Counter-clockwise on screen with y downward.
  return {x + radius * std::cos(angle), y - radius * std::sin(angle)};
}

}  // namespace

PageCanvas::PageCanvas(QPagedPaintDevice& device) : device_(device) {}

PageCanvas::~PageCanvas() { finish(); }

bool PageCanvas::finish() {
  if (!painter_.isActive()) return pages_ > 0;
  return painter_.end();
}

void PageCanvas::begin_pass() { ++pass_; }

void PageCanvas::ensure_page() const {
  if (!painter_.isActive()) throw RenderError("Kreslení stránky bez stránky");
}

void PageCanvas::begin_page(double width, double height) {
  if (!(width > 0 && height > 0)) throw RenderError("Neplatná velikost stránky");
  if (pages_ == 0) {
    if (!painter_.begin(&device_)) throw RenderError("Stránky nelze začít kreslit");
  } else if (!device_.newPage()) {
    throw RenderError("Další stránku nelze začít");
  }
  ++pages_;
  // The drawing's page onto the device's whole page, the same scale both ways.
  const double scale = std::min(device_.width() / width, device_.height() / height);
  painter_.resetTransform();
  painter_.scale(scale, scale);
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
  width_ = width;
}

const PageCanvas::Glyph& PageCanvas::glyph(const std::string& path) {
  auto [it, added] = glyphs_.try_emplace(path);
  Glyph& glyph = it->second;
  if (glyph.pass == pass_) return glyph;
  // Read afresh in every pass, as the other backends do.
  glyph.bitmap = load_image(path);
  glyph.twin.reset();
  if (glyph.bitmap.isNull()) {
    glyph.pass = -1;
    throw RenderError("Nelze načíst obrázek " + path);
  }
  const std::string twin = twin_path(path);
  if (!twin.empty() && QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(twin)))) {
    auto renderer =
        std::make_unique<QSvgRenderer>(QFile::decodeName(QByteArray::fromStdString(twin)));
    if (renderer->isValid()) glyph.twin = std::move(renderer);
  }
  glyph.pass = pass_;
  return glyph;
}

void PageCanvas::paint_picture(const std::string& path, double x, double y) {
  ensure_page();
  const Glyph& g = glyph(path);
  // Twin and bitmap share size and origin: one bitmap pixel is 15 twips.
  const QRectF box(x, y, g.bitmap.width() * kTwipsPerPx, g.bitmap.height() * kTwipsPerPx);
  if (g.twin) {
    g.twin->render(&painter_, box);
  } else {
    painter_.drawImage(box, g.bitmap);
    ++bitmaps_drawn_;
  }
}

void PageCanvas::line(double x1, double y1, double x2, double y2) {
  ensure_page();
  // Square ends: a bar line reaches into the staff lines it joins.
  painter_.setPen(QPen(Qt::black, kLineWidth, Qt::SolidLine, Qt::SquareCap));
  painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PageCanvas::disc(double x, double y, double radius) {
  ensure_page();
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(Qt::black);
  painter_.drawEllipse(QPointF(x, y), std::abs(radius), std::abs(radius));
}

void PageCanvas::arc(double x, double y, double radius, double start, double end) {
  ensure_page();
  radius = std::abs(radius);
  double span = std::fmod(end - start, 2 * std::numbers::pi);
  if (span < 0) span += 2 * std::numbers::pi;
  if (span == 0 && end != start) span = 2 * std::numbers::pi;
  const QRectF box(x - radius, y - radius, 2 * radius, 2 * radius);

  // An engraved tie: a crescent, the given arc outside and a flatter one through the same ends
  // inside, thickest in the middle.
  const double chord = 2 * radius * std::sin(span / 2);
  const double sagitta = radius * (1 - std::cos(span / 2));
  const double inner_sagitta = sagitta - kTieThickness;
  if (span <= std::numbers::pi && inner_sagitta > 1 && chord > 2 * kTieThickness) {
    const double inner_radius =
        (chord * chord / 4 + inner_sagitta * inner_sagitta) / (2 * inner_sagitta);
    const double middle = start + span / 2;
    // The inner arc's centre lies on the same axis, further out from the middle of the arc.
    const QPointF apex = on_circle(x, y, radius - kTieThickness, middle);
    const QPointF centre = on_circle(apex.x(), apex.y(), -inner_radius, middle);
    const double inner_half = std::asin(std::min(1.0, chord / 2 / inner_radius));
    const QRectF inner_box(centre.x() - inner_radius, centre.y() - inner_radius, 2 * inner_radius,
                           2 * inner_radius);
    QPainterPath path;
    path.arcMoveTo(box, start * kDegrees);
    path.arcTo(box, start * kDegrees, span * kDegrees);
    path.arcTo(inner_box, (middle + inner_half) * kDegrees, -2 * inner_half * kDegrees);
    path.closeSubpath();
    painter_.setPen(QPen(Qt::black, kTieTipPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.setBrush(Qt::black);
    painter_.drawPath(path);
    return;
  }
  QPainterPath path;
  path.arcMoveTo(box, start * kDegrees);
  path.arcTo(box, start * kDegrees, span * kDegrees);
  painter_.setPen(QPen(Qt::black, kLineWidth, Qt::SolidLine, Qt::RoundCap));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawPath(path);
}

void PageCanvas::text(const std::string& utf8, double x, double y, double size, TextAlign align) {
  ensure_page();
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const auto left_of = [&](double advance) {
    if (align == TextAlign::centre) return x - advance / 2;
    if (align == TextAlign::right) return x - advance;
    return x;
  };
  // As outlines when the serif face is at hand: no font database, no application object.
  if (const OutlineFont* font = OutlineFont::serif()) {
    double advance = 0;
    const Outline outline = font->outline(utf8, size, &advance);
    const double left = left_of(advance);
    QPainterPath path;
    for (const Outline::Segment& s : outline.segments) {
      switch (s.op) {
        case Outline::Op::move:
          path.moveTo(left + s.x[0], y + s.y[0]);
          break;
        case Outline::Op::line:
          path.lineTo(left + s.x[0], y + s.y[0]);
          break;
        case Outline::Op::cubic:
          path.cubicTo(left + s.x[0], y + s.y[0], left + s.x[1], y + s.y[1], left + s.x[2],
                       y + s.y[2]);
          break;
        case Outline::Op::close:
          path.closeSubpath();
          break;
      }
    }
    painter_.fillPath(path, Qt::black);
    return;
  }
  if (!QGuiApplication::instance()) throw RenderError("Písmo pro text stránek nelze najít");
  QFont font(QStringLiteral("Noto Serif"));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  painter_.setFont(font);
  painter_.setPen(Qt::black);
  painter_.drawText(QPointF(left_of(QFontMetricsF(font, &device_).horizontalAdvance(text)), y),
                    text);
}

}  // namespace ruvy
