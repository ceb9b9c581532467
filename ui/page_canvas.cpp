/*
 * Draws score pages through one QPainter onto a paged paint device such as a printer. A caller
 * starts a page, then places pictures, lines, discs, arcs and texts on it in the page's own units,
 * which the painter's transform scales to the device. Every drawing call first asks whether the
 * current page is wanted, so pages outside the chosen range go through the same calls and leave
 * nothing behind. Glyph images are cached per pass. Finishing ends the painter and tells whether
 * there was any output.
 */
#include "ui/page_canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pdf/outline_font.h"
#include "render/arc_geometry.h"
#include "render/pages.h"
#include "render/pixels.h"
#include "ui/glyph_twin.h"
#include "ui/qt_canvas.h"

namespace ruvy {

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

}  // namespace

PageCanvas::PageCanvas(QPagedPaintDevice& device) : device_(device) {}

// The result is dropped here, so a caller that wants to know of a failure calls finish() itself
// beforehand.
PageCanvas::~PageCanvas() { finish(); }

// Without an active painter the answer rests on the page count: false when no page was ever
// started, true on a repeated call after pages were drawn.
bool PageCanvas::finish() {
  if (!painter_.isActive()) return pages_ > 0;
  return painter_.end();
}

void PageCanvas::begin_pass() { ++pass_; }

// Drawing before the first begin_page throws, while drawing on a skipped page is quietly ignored.
bool PageCanvas::on_page() const {
  if (page_number_ == 0) throw RenderError("Kreslení stránky bez stránky");
  return !skipping_;
}

void PageCanvas::begin_page(double width, double height) {
  if (!(width > 0 && height > 0)) throw RenderError("Neplatná velikost stránky");
  // Counts skipped pages too, whereas pages_ counts only those put out. With from_ 2 and to_ 3,
  // page 1 is skipped, page 2 begins the painter and page 3 asks for a new sheet. A from_ of 0
  // prints everything.
  ++page_number_;
  skipping_ = from_ > 0 && (page_number_ < from_ || page_number_ > to_);
  if (skipping_) return;
  if (pages_ == 0) {
    if (!painter_.begin(&device_)) throw RenderError("Stránky nelze začít kreslit");
  } else if (!device_.newPage()) {
    throw RenderError("Další stránku nelze začít");
  }
  ++pages_;
  // The drawing's page onto the device's whole page, the same scale both ways.
  const double scale = std::min(device_.width() / width, device_.height() / height);
  // The painter keeps its transform across pages, so without the reset a scale of 0.2 would become
  // 0.04 on the second page.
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
  glyph.bitmap = load_glyph_image(path);
  glyph.twin.reset();
  if (glyph.bitmap.isNull()) {
    // The entry stays in the map after the throw, so it is marked as not loaded and the next call
    // tries again.
    glyph.pass = -1;
    throw RenderError("Nelze načíst obrázek " + path);
  }
  glyph.twin = GlyphTwin::load(twin_path(path));
  glyph.pass = pass_;
  return glyph;
}

void PageCanvas::paint_picture(const std::string& path, double x, double y) {
  if (!on_page()) return;
  const Glyph& g = glyph(path);
  // Twin and bitmap share size and origin: one bitmap pixel is 15 twips.
  const QRectF box(x, y, g.bitmap.width() * kRasterTwipsPerPx,
                   g.bitmap.height() * kRasterTwipsPerPx);
  if (g.twin) {
    g.twin->render(painter_, box);
  } else {
    painter_.drawImage(box, g.bitmap);
    // Counts only the pictures that had no twin to draw.
    ++bitmaps_drawn_;
  }
}

void PageCanvas::line(double x1, double y1, double x2, double y2) {
  if (!on_page()) return;
  // Square ends: a bar line reaches into the staff lines it joins.
  painter_.setPen(QPen(Qt::black, kPageLineWidth, Qt::SolidLine, Qt::SquareCap));
  painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PageCanvas::disc(double x, double y, double radius) {
  if (!on_page()) return;
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(Qt::black);
  painter_.drawEllipse(QPointF(x, y), std::abs(radius), std::abs(radius));
}

void PageCanvas::arc(double x, double y, double radius, double start, double end) {
  if (!on_page()) return;
  radius = std::abs(radius);
  const double sweep = arc_sweep(start, end);
  const auto box = [](double cx, double cy, double r) {
    return QRectF(cx - r, cy - r, 2 * r, 2 * r);
  };
  QPainterPath path;
  // Qt takes the arc as part of the ellipse in a box, here a square of side 2 * radius around the
  // centre, with angles in degrees.
  path.arcMoveTo(box(x, y, radius), start * kDegrees);
  path.arcTo(box(x, y, radius), start * kDegrees, sweep * kDegrees);
  // An engraved tie: a crescent, thickest in the middle.
  if (const auto inner = crescent_inner(x, y, radius, start, sweep, kPageTieThickness)) {
    // arcTo first runs a straight line from the outer arc's end to the inner arc's start, so both
    // arcs form one outline that can be filled.
    path.arcTo(box(inner->x, inner->y, inner->radius), inner->start * kDegrees,
               inner->sweep * kDegrees);
    path.closeSubpath();
    painter_.setPen(QPen(Qt::black, kPageTieTipPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.setBrush(Qt::black);
  } else {
    painter_.setPen(QPen(Qt::black, kPageLineWidth, Qt::SolidLine, Qt::RoundCap));
    // An earlier disc or tie leaves a black brush, which would fill this open arc.
    painter_.setBrush(Qt::NoBrush);
  }
  painter_.drawPath(path);
}

void PageCanvas::text(const std::string& utf8, double x, double y, double size, TextAlign align) {
  if (!on_page()) return;
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const auto left_of = [&](double advance) {
    if (align == TextAlign::centre) return x - advance / 2;
    if (align == TextAlign::right) return x - advance;
    return x;
  };
  // As outlines when the serif face is at hand: no font database, no application object.
  if (const OutlineFont* font = OutlineFont::serif()) {
    // The outline call fills in the advance, which must be known before the first point is placed:
    // at x 100 with an advance of 40, centred text starts at 80 and right-aligned text at 60.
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
  // Qt's fonts need the application object, so its absence becomes an error that can be caught.
  if (!QGuiApplication::instance()) throw RenderError("Písmo pro text stránek nelze najít");
  QFont font(QStringLiteral("Noto Serif"));
  font.setStyleHint(QFont::Serif);
  // Pixel sizes are whole and must be above zero: 10.6 gives 11, and 0.4 gives 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  painter_.setFont(font);
  painter_.setPen(Qt::black);
  painter_.drawText(QPointF(left_of(QFontMetricsF(font, &device_).horizontalAdvance(text)), y),
                    text);
}

}  // namespace ruvy
