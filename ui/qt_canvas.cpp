#include "ui/qt_canvas.h"

#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <unordered_map>
#include <utility>

#include "render/bmp.h"
#include "ui/glyph_twin.h"
#include "ui/qt_canvas_items.h"

namespace ruvy {

namespace {

constexpr double kTwipsPerPx = 15;
constexpr double kInitialWidth = 9255;
constexpr int kHeightPx = 137;  // 2055 twips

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

// Bitmaps only fit a painter whose pixels are the canvas's.
bool draws_vectors(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  return (device && device->devicePixelRatioF() != 1.0) || painter.worldTransform().isScaling();
}

// A loaded image's twin, looked for once.
struct TwinSlot {
  bool looked = false;
  std::shared_ptr<const GlyphTwin> twin;
};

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

namespace {

// The display list keeps small fixed-size items; the few shapes that need exact doubles (discs
// and arcs) keep them in a side list. The exporters see each item as a whole CanvasItem.
struct Item {
  CanvasItem::Kind kind = CanvasItem::Kind::Line;
  // Line: which ends the box corners are, so the line is drawn from the end it was given.
  std::uint8_t flags = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // box in pixels, right/bottom exclusive
  std::uint32_t ref = 0;  // Image: index into the images; Disc, Arc: index into the shapes
};
static_assert(sizeof(Item) <= 24);

constexpr std::uint8_t kFromRight = 1;   // the line starts at the right end of its box
constexpr std::uint8_t kFromBottom = 2;  // ... at the bottom
constexpr std::uint8_t kWide = 4;        // kept out of the blocks' x bounds

struct Shape {
  double a = 0, b = 0, c = 0, d = 0, e = 0;  // as in CanvasItem
};

// Items are summarised in blocks of this many, in drawing order: a view skips every block whose
// x bounds miss it. Items arrive almost in x order, so few blocks reach any one view.
constexpr std::size_t kBlockItems = 64;
struct Block {
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  std::int32_t right = std::numeric_limits<std::int32_t>::min();
};

bool intersects(const Item& item, const QRect& view) {
  return item.left < view.x() + view.width() && item.right > view.x() &&
         item.top < view.y() + view.height() && item.bottom > view.y();
}

int clamp_px(double v) { return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)); }

}  // namespace

struct QtCanvas::Impl {
  std::vector<Item> items;
  std::vector<Shape> shapes;
  std::vector<Block> blocks;
  // Items wider than kWideItemPx (the staff lines), by id.
  std::vector<std::uint32_t> wide;
  std::vector<QImage> images;
  // Per image: the file it came from, and its twin, read when first drawn as vectors. Like the
  // images they belong to one pass.
  std::vector<std::string> image_paths;
  mutable std::vector<TwinSlot> twins;
  // Images loaded in the current pass; begin_pass() forgets them so files are read afresh.
  std::unordered_map<std::string, int> pass_cache;

  double width = kInitialWidth;
  std::function<void()> on_change;

  std::vector<Highlight> highlights;
  // Images recoloured for a highlight, by image and colour.
  mutable std::unordered_map<std::uint64_t, QImage> tinted;

  // The highlight colour of a narrow item, or nullptr.
  const QColor* highlight_of(const CanvasItem& item) const {
    if (highlights.empty() || std::int64_t{item.right} - item.left > kWideItemPx) return nullptr;
    const double middle = (item.left + item.right) / 2.0;
    for (const Highlight& h : highlights) {
      if (middle >= twips_to_px(h.from) && middle < twips_to_px(h.to)) return &h.colour;
    }
    return nullptr;
  }

  const QImage& tinted_image(int image, const QColor& colour) const {
    const std::uint64_t key = (std::uint64_t(std::uint32_t(image)) << 32) | colour.rgba();
    auto hit = tinted.find(key);
    if (hit != tinted.end()) return hit->second;
    QImage copy = images[image].convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&copy);
    // Opaque glyphs are black on white: lighten turns the black into the colour and keeps the
    // white. Glyphs with transparency take the colour wherever they are drawn.
    const bool opaque = !images[image].hasAlphaChannel();
    tint.setCompositionMode(opaque ? QPainter::CompositionMode_Lighten
                                   : QPainter::CompositionMode_SourceAtop);
    tint.fillRect(copy.rect(), colour);
    tint.end();
    return tinted.emplace(key, std::move(copy)).first->second;
  }

  const GlyphTwin* twin(int image) const {
    TwinSlot& slot = twins[static_cast<std::size_t>(image)];
    if (!slot.looked) {
      slot.twin = GlyphTwin::load(twin_path(image_paths[static_cast<std::size_t>(image)]));
      slot.looked = true;
    }
    return slot.twin.get();
  }

  void changed() const {
    if (on_change) on_change();
  }

  void add(Item item) {
    const auto id = static_cast<std::uint32_t>(items.size());
    if (id % kBlockItems == 0) blocks.emplace_back();
    if (static_cast<std::int64_t>(item.right) - item.left > kWideItemPx) {
      item.flags |= kWide;
      wide.push_back(id);
    } else {
      Block& block = blocks.back();
      block.left = std::min(block.left, item.left);
      block.right = std::max(block.right, item.right);
    }
    items.push_back(item);
  }

  std::uint32_t add_shape(const Shape& shape) {
    shapes.push_back(shape);
    return static_cast<std::uint32_t>(shapes.size() - 1);
  }

  // The ids of the items that reach into `view`, in drawing order.
  std::vector<std::uint32_t> visible(const QRect& view) const {
    std::vector<std::uint32_t> ids;
    const int view_right = view.x() + view.width();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b].left >= view_right || blocks[b].right <= view.x()) continue;
      const std::size_t end = std::min(items.size(), (b + 1) * kBlockItems);
      for (std::size_t i = b * kBlockItems; i < end; ++i) {
        const Item& item = items[i];
        if ((item.flags & kWide) == 0 && intersects(item, view))
          ids.push_back(static_cast<std::uint32_t>(i));
      }
    }
    const auto narrow = static_cast<std::ptrdiff_t>(ids.size());
    for (auto id : wide)
      if (intersects(items[id], view)) ids.push_back(id);
    // Later drawing covers earlier drawing, as on the original surface.
    std::inplace_merge(ids.begin(), ids.begin() + narrow, ids.end());
    return ids;
  }

  CanvasItem whole(const Item& item) const {
    CanvasItem out;
    out.kind = item.kind;
    out.left = item.left;
    out.top = item.top;
    out.right = item.right;
    out.bottom = item.bottom;
    switch (item.kind) {
      case CanvasItem::Kind::Image:
        out.image = static_cast<int>(item.ref);
        break;
      case CanvasItem::Kind::Line:
        out.a = (item.flags & kFromRight) ? item.right - 1 : item.left;
        out.c = (item.flags & kFromRight) ? item.left : item.right - 1;
        out.b = (item.flags & kFromBottom) ? item.bottom - 1 : item.top;
        out.d = (item.flags & kFromBottom) ? item.top : item.bottom - 1;
        break;
      case CanvasItem::Kind::Disc:
      case CanvasItem::Kind::Arc: {
        const Shape& s = shapes[item.ref];
        out.a = s.a;
        out.b = s.b;
        out.c = s.c;
        out.d = s.d;
        out.e = s.e;
        break;
      }
    }
    return out;
  }
};

QtCanvas::QtCanvas() : impl_(std::make_unique<Impl>()) {}
QtCanvas::~QtCanvas() = default;

void QtCanvas::begin_pass() { impl_->pass_cache.clear(); }

void QtCanvas::reserve(std::size_t items) {
  impl_->items.reserve(items);
  impl_->blocks.reserve(items / kBlockItems + 1);
}

int QtCanvas::picture_id(const std::string& path) {
  if (auto hit = impl_->pass_cache.find(path); hit != impl_->pass_cache.end()) return hit->second;
  QImage image = load_image(path);
  if (image.isNull()) throw RenderError("Nelze načíst obrázek " + path);
  const int image_id = static_cast<int>(impl_->images.size());
  impl_->images.push_back(std::move(image));
  impl_->image_paths.push_back(path);
  impl_->twins.emplace_back();
  impl_->pass_cache.emplace(path, image_id);
  return image_id;
}

void QtCanvas::paint_picture_by_id(int id, double x, double y) {
  const QImage& image = impl_->images.at(static_cast<std::size_t>(id));
  Item item;
  item.kind = CanvasItem::Kind::Image;
  item.left = twips_to_px(x);
  item.top = twips_to_px(y);
  item.right = item.left + image.width();
  item.bottom = item.top + image.height();
  item.ref = static_cast<std::uint32_t>(id);
  impl_->add(item);
}

void QtCanvas::paint_picture(const std::string& path, double x, double y) {
  paint_picture_by_id(picture_id(path), x, y);
}

void QtCanvas::line(double x1, double y1, double x2, double y2) {
  const int a = twips_to_px(x1), b = twips_to_px(y1), c = twips_to_px(x2), d = twips_to_px(y2);
  Item item;
  item.kind = CanvasItem::Kind::Line;
  item.left = std::min(a, c);
  item.right = std::max(a, c) + 1;
  item.top = std::min(b, d);
  item.bottom = std::max(b, d) + 1;
  if (a > c) item.flags |= kFromRight;
  if (b > d) item.flags |= kFromBottom;
  impl_->add(item);
}

void QtCanvas::disc(double x, double y, double radius) {
  Shape s;
  s.a = twips_to_paint(x);
  s.b = twips_to_paint(y);
  s.c = std::abs(radius) / kTwipsPerPx;
  Item item;
  item.kind = CanvasItem::Kind::Disc;
  // One pixel of margin for antialiasing.
  item.left = clamp_px(std::floor(s.a - s.c)) - 1;
  item.right = clamp_px(std::ceil(s.a + s.c)) + 1;
  item.top = clamp_px(std::floor(s.b - s.c)) - 1;
  item.bottom = clamp_px(std::ceil(s.b + s.c)) + 1;
  item.ref = impl_->add_shape(s);
  impl_->add(item);
}

void QtCanvas::arc(double x, double y, double radius, double start, double end) {
  Shape s;
  s.a = twips_to_paint(x);
  s.b = twips_to_paint(y);
  s.c = std::abs(radius) / kTwipsPerPx;
  s.d = start;
  s.e = arc_span(start, end);
  // The box of the arc itself: its ends and every quarter point of the circle it passes,
  // and a margin. Flat ties are short parts of huge circles.
  constexpr double kQuarter = std::numbers::pi / 2;
  double x0 = std::min(s.a + s.c * std::cos(s.d), s.a + s.c * std::cos(s.d + s.e));
  double x1 = std::max(s.a + s.c * std::cos(s.d), s.a + s.c * std::cos(s.d + s.e));
  double y0 = std::min(s.b - s.c * std::sin(s.d), s.b - s.c * std::sin(s.d + s.e));
  double y1 = std::max(s.b - s.c * std::sin(s.d), s.b - s.c * std::sin(s.d + s.e));
  const double first = std::ceil(s.d / kQuarter);
  for (double q = first; q * kQuarter <= s.d + s.e; ++q) {
    const double angle = q * kQuarter;
    x0 = std::min(x0, s.a + s.c * std::cos(angle));
    x1 = std::max(x1, s.a + s.c * std::cos(angle));
    y0 = std::min(y0, s.b - s.c * std::sin(angle));
    y1 = std::max(y1, s.b - s.c * std::sin(angle));
    if (q - first >= 4) break;  // a full turn has been seen
  }
  // Beyond the circle: the pen, antialiasing, and the curves that approximate the circle.
  const int margin = 3 + clamp_px(std::ceil(s.c / 1000));
  Item item;
  item.kind = CanvasItem::Kind::Arc;
  item.left = clamp_px(std::floor(x0)) - margin;
  item.right = clamp_px(std::ceil(x1)) + margin;
  item.top = clamp_px(std::floor(y0)) - margin;
  item.bottom = clamp_px(std::ceil(y1)) + margin;
  item.ref = impl_->add_shape(s);
  impl_->add(item);
}

void QtCanvas::clear() {
  impl_->items.clear();
  impl_->shapes.clear();
  impl_->blocks.clear();
  impl_->wide.clear();
  impl_->images.clear();
  impl_->image_paths.clear();
  impl_->twins.clear();
  impl_->pass_cache.clear();
  impl_->tinted.clear();
  impl_->changed();
}

void QtCanvas::set_highlights(std::vector<Highlight> highlights) {
  if (highlights == impl_->highlights) return;
  impl_->highlights = std::move(highlights);
  impl_->changed();
}

const std::vector<QtCanvas::Highlight>& QtCanvas::highlights() const { return impl_->highlights; }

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
  const QColor black(Qt::black);
  const bool vectors = draws_vectors(painter);
  for (auto id : impl_->visible(view)) {
    const CanvasItem item = impl_->whole(impl_->items[id]);
    const QColor* highlight = impl_->highlight_of(item);
    const QColor& ink = highlight != nullptr ? *highlight : black;
    switch (item.kind) {
      case CanvasItem::Kind::Image:
        if (vectors) {
          const QRect box(item.left, item.top, item.right - item.left, item.bottom - item.top);
          if (const GlyphTwin* twin = impl_->twin(item.image)) {
            twin->render(painter, box, ink);
            break;
          }
          painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
          painter.drawImage(box, highlight != nullptr ? impl_->tinted_image(item.image, *highlight)
                                                      : impl_->images[item.image]);
          break;
        }
        painter.drawImage(QPoint(item.left, item.top),
                          highlight != nullptr ? impl_->tinted_image(item.image, *highlight)
                                               : impl_->images[item.image]);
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
  for (const auto& item : impl_->items) visit(impl_->whole(item));
}

std::size_t QtCanvas::memory_bytes() const {
  return impl_->items.capacity() * sizeof(Item) + impl_->shapes.capacity() * sizeof(Shape) +
         impl_->blocks.capacity() * sizeof(Block) + impl_->wide.capacity() * sizeof(std::uint32_t);
}

const QImage& QtCanvas::item_image(const CanvasItem& item) const {
  return impl_->images[item.image];
}

const GlyphTwin* QtCanvas::item_twin(const CanvasItem& item) const {
  return impl_->twin(item.image);
}

}  // namespace ruvy
