#include "ui/qt_canvas.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <unordered_map>
#include <utility>

#include "render/bmp.h"
#include "ui/qt_canvas_items.h"

namespace ruvy {

namespace {

constexpr double kTwipsPerPx = 15;
constexpr double kInitialWidth = 9255;
constexpr int kHeightPx = 137;  // 2055 twips

bool intersects(const CanvasItem& item, const QRect& view) {
  return item.left < view.x() + view.width() && item.right > view.x() &&
         item.top < view.y() + view.height() && item.bottom > view.y();
}

// Bitmaps go through the same strict decoder as the recording canvas: Qt's own reader paints
// the missing rows of a truncated file black instead of failing. Other formats are Qt's.
// A null image when the file cannot be read; one conversion here keeps painting fast.
QImage load_image(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  if (!data.startsWith("BM")) {
    QImage image = QImage::fromData(data);
    if (image.isNull()) return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
  }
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
  return image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

int twips_to_px(double twips) { return static_cast<int>(std::floor(twips / kTwipsPerPx + 0.5)); }

double twips_to_paint(double twips) { return twips / kTwipsPerPx + 0.5; }

double arc_span(double start, double end) {
  constexpr double kTurn = 2 * std::numbers::pi;
  double span = std::fmod(end - start, kTurn);
  if (span < 0) span += kTurn;
  // Equal angles modulo a turn but not equal numbers: the caller asked for a full circle.
  if (span == 0 && end != start) span = kTurn;
  return span;
}

struct QtCanvas::Impl {
  std::vector<CanvasItem> items;
  std::vector<QImage> images;
  // Images loaded in the current pass; begin_pass() forgets them so files are read afresh.
  std::unordered_map<std::string, int> pass_cache;

  // The x index over narrow items: (left edge, item id) sorted by left edge, and the running
  // maximum of right edges along that order, so a view skips everything left of it by binary
  // search. Items arrive mostly in x order; an item that breaks the order only marks the index
  // for a re-sort at the next query.
  mutable std::vector<std::pair<int, std::uint32_t>> by_left;
  mutable std::vector<int> max_right;
  mutable bool sorted = true;
  // Items wider than kWideItemPx (the staff lines) stay out of the index.
  std::vector<std::uint32_t> wide;

  double width = kInitialWidth;
  std::function<void()> on_change;

  void changed() const {
    if (on_change) on_change();
  }

  void add(CanvasItem item) {
    auto id = static_cast<std::uint32_t>(items.size());
    if (item.right - item.left > kWideItemPx) {
      wide.push_back(id);
    } else {
      if (sorted && !by_left.empty() && item.left < by_left.back().first) sorted = false;
      by_left.emplace_back(item.left, id);
      if (sorted)
        max_right.push_back(max_right.empty() ? item.right
                                              : std::max(max_right.back(), item.right));
    }
    items.push_back(item);
    changed();
  }

  void ensure_sorted() const {
    if (sorted) return;
    std::stable_sort(by_left.begin(), by_left.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    max_right.clear();
    max_right.reserve(by_left.size());
    int running = 0;
    for (std::size_t i = 0; i < by_left.size(); ++i) {
      int right = items[by_left[i].second].right;
      running = i == 0 ? right : std::max(running, right);
      max_right.push_back(running);
    }
    sorted = true;
  }

  std::vector<std::uint32_t> visible(const QRect& view) const {
    ensure_sorted();
    std::vector<std::uint32_t> ids;
    // max_right never decreases, so everything before `first` ends left of the view.
    auto first = std::upper_bound(max_right.begin(), max_right.end(), view.x()) - max_right.begin();
    const int view_right = view.x() + view.width();
    for (auto i = static_cast<std::size_t>(first); i < by_left.size(); ++i) {
      if (by_left[i].first >= view_right) break;
      if (intersects(items[by_left[i].second], view)) ids.push_back(by_left[i].second);
    }
    for (auto id : wide)
      if (intersects(items[id], view)) ids.push_back(id);
    // Later drawing covers earlier drawing, as on the original surface.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

QtCanvas::QtCanvas() : impl_(std::make_unique<Impl>()) {}
QtCanvas::~QtCanvas() = default;

void QtCanvas::begin_pass() { impl_->pass_cache.clear(); }

void QtCanvas::paint_picture(const std::string& path, double x, double y) {
  int image_id;
  if (auto hit = impl_->pass_cache.find(path); hit != impl_->pass_cache.end()) {
    image_id = hit->second;
  } else {
    QImage image = load_image(path);
    if (image.isNull()) throw RenderError("Nelze načíst obrázek " + path);
    image_id = static_cast<int>(impl_->images.size());
    impl_->images.push_back(std::move(image));
    impl_->pass_cache.emplace(path, image_id);
  }
  const QImage& image = impl_->images[image_id];
  CanvasItem item;
  item.kind = CanvasItem::Kind::Image;
  item.left = twips_to_px(x);
  item.top = twips_to_px(y);
  item.right = item.left + image.width();
  item.bottom = item.top + image.height();
  item.image = image_id;
  impl_->add(item);
}

void QtCanvas::line(double x1, double y1, double x2, double y2) {
  CanvasItem item;
  item.kind = CanvasItem::Kind::Line;
  item.a = twips_to_px(x1);
  item.b = twips_to_px(y1);
  item.c = twips_to_px(x2);
  item.d = twips_to_px(y2);
  item.left = static_cast<int>(std::min(item.a, item.c));
  item.right = static_cast<int>(std::max(item.a, item.c)) + 1;
  item.top = static_cast<int>(std::min(item.b, item.d));
  item.bottom = static_cast<int>(std::max(item.b, item.d)) + 1;
  impl_->add(item);
}

void QtCanvas::disc(double x, double y, double radius) {
  CanvasItem item;
  item.kind = CanvasItem::Kind::Disc;
  item.a = twips_to_paint(x);
  item.b = twips_to_paint(y);
  item.c = std::abs(radius) / kTwipsPerPx;
  // One pixel of margin for antialiasing.
  item.left = static_cast<int>(std::floor(item.a - item.c)) - 1;
  item.right = static_cast<int>(std::ceil(item.a + item.c)) + 1;
  item.top = static_cast<int>(std::floor(item.b - item.c)) - 1;
  item.bottom = static_cast<int>(std::ceil(item.b + item.c)) + 1;
  impl_->add(item);
}

void QtCanvas::arc(double x, double y, double radius, double start, double end) {
  CanvasItem item;
  item.kind = CanvasItem::Kind::Arc;
  item.a = twips_to_paint(x);
  item.b = twips_to_paint(y);
  item.c = std::abs(radius) / kTwipsPerPx;
  item.d = start;
  item.e = arc_span(start, end);
  // The whole circle's box: generous but cheap, and arcs are few.
  item.left = static_cast<int>(std::floor(item.a - item.c)) - 1;
  item.right = static_cast<int>(std::ceil(item.a + item.c)) + 1;
  item.top = static_cast<int>(std::floor(item.b - item.c)) - 1;
  item.bottom = static_cast<int>(std::ceil(item.b + item.c)) + 1;
  impl_->add(item);
}

void QtCanvas::clear() {
  impl_->items.clear();
  impl_->images.clear();
  impl_->pass_cache.clear();
  impl_->by_left.clear();
  impl_->max_right.clear();
  impl_->sorted = true;
  impl_->wide.clear();
  impl_->changed();
}

double QtCanvas::width() const { return impl_->width; }

void QtCanvas::set_width(double twips) {
  impl_->width = twips;
  impl_->changed();
}

QSize QtCanvas::size_px() const {
  const double px = std::ceil(impl_->width / kTwipsPerPx);
  return {px > 0 ? static_cast<int>(std::min(px, 2147483647.0)) : 0, kHeightPx};
}

void QtCanvas::set_on_change(std::function<void()> callback) {
  impl_->on_change = std::move(callback);
}

void QtCanvas::paint(QPainter& painter, const QRect& view) const {
  painter.save();
  painter.fillRect(view, Qt::white);
  const QColor ink(Qt::black);
  for (auto id : impl_->visible(view)) {
    const CanvasItem& item = impl_->items[id];
    switch (item.kind) {
      case CanvasItem::Kind::Image:
        painter.drawImage(QPoint(item.left, item.top), impl_->images[item.image]);
        break;
      case CanvasItem::Kind::Line:
        if (item.a == item.c || item.b == item.d) {
          // Axis-parallel lines, the staff and the bar lines: exact whole pixels.
          painter.fillRect(
              QRect(item.left, item.top, item.right - item.left, item.bottom - item.top), ink);
        } else {
          painter.setRenderHint(QPainter::Antialiasing, false);
          painter.setPen(QPen(ink, 1));
          painter.drawLine(QPointF(item.a + 0.5, item.b + 0.5),
                           QPointF(item.c + 0.5, item.d + 0.5));
        }
        break;
      case CanvasItem::Kind::Disc:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(item.a, item.b), item.c, item.c);
        break;
      case CanvasItem::Kind::Arc: {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(ink, 1));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        const QRectF box(item.a - item.c, item.b - item.c, 2 * item.c, 2 * item.c);
        const double to_degrees = 180 / std::numbers::pi;
        path.arcMoveTo(box, item.d * to_degrees);
        path.arcTo(box, item.d * to_degrees, item.e * to_degrees);
        painter.drawPath(path);
        break;
      }
    }
  }
  painter.restore();
}

void QtCanvas::for_each_item(const std::function<void(const CanvasItem&)>& visit) const {
  for (const auto& item : impl_->items) visit(item);
}

const QImage& QtCanvas::item_image(const CanvasItem& item) const {
  return impl_->images[item.image];
}

}  // namespace ruvy
