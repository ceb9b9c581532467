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
#include <map>
#include <numbers>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "render/arc_geometry.h"
#include "render/bmp.h"
#include "render/coverage.h"
#include "ui/glyph_twin.h"
#include "ui/qt_canvas_items.h"

namespace ruvy {

namespace {

constexpr double kTwipsPerPx = kRasterTwipsPerPx;
constexpr double kInitialWidth = 9255;
constexpr int kHeightPx = kRasterHeightPx;

}  // namespace

QImage load_glyph_image(const std::string& path) {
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

namespace {

// Bitmaps only fit a painter whose pixels are the canvas's.
bool draws_vectors(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  return (device && device->devicePixelRatioF() != 1.0) || painter.worldTransform().isScaling();
}

// A shape's coverage in the ink colour, pixel for pixel: the grey PNG canvas paints the same
// masks, so both come out the same (render/grey_canvas.h).
void draw_mask(QPainter& painter, const CoverageMask& mask, const QColor& ink) {
  if (mask.width <= 0 || mask.height <= 0) return;
  QImage image(mask.width, mask.height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;
  const QRgb colour = ink.rgb();
  for (int y = 0; y < mask.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < mask.width; ++x)
      row[x] = qPremultiply(
          qRgba(qRed(colour), qGreen(colour), qBlue(colour), mask.at(mask.left + x, mask.top + y)));
  }
  painter.drawImage(QPoint(mask.left, mask.top), image);
}

// A loaded image's twin, looked for once.
struct TwinSlot {
  bool looked = false;
  std::shared_ptr<const GlyphTwin> twin;
};

}  // namespace

namespace {

// The display list keeps small fixed-size items; the few shapes that need exact doubles (discs
// and arcs) keep them in a side list. The exporters see each item as a whole CanvasItem.
struct Item {
  CanvasItem::Kind kind = CanvasItem::Kind::Line;
  std::uint8_t flags = 0;
  std::int16_t top = 0, bottom = 0;  // box in pixels, bottom exclusive
  std::uint16_t image = 0;           // Image: index into the images
  std::int32_t left = 0, right = 0;  // right exclusive
};
static_assert(sizeof(Item) == 16);

constexpr std::uint8_t kFromRight = 1;   // Line: it starts at the right end of its box
constexpr std::uint8_t kFromBottom = 2;  // ... at the bottom
constexpr std::uint8_t kWide = 4;        // kept out of the blocks' x bounds
constexpr std::uint8_t kShape = 8;       // Disc, Arc: the geometry is in the shapes
// Does not fit the compact form (a box beyond 16 bits of height, an image number past 16 bits):
// the whole item is in the exact list, and the box above is only clamped for the view test.
constexpr std::uint8_t kExact = 16;

struct Shape {
  double a = 0, b = 0, c = 0, d = 0, e = 0;  // as in CanvasItem
};

// Items are summarised in blocks of this many, in drawing order: a view skips every block whose
// x bounds miss it. Items arrive almost in x order, so few blocks reach any one view. A block
// also knows where its items' shapes and exact items start, so items need no index of their own.
constexpr std::size_t kBlockItems = 64;
struct Block {
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  std::int32_t right = std::numeric_limits<std::int32_t>::min();
  std::uint32_t first_shape = 0, first_exact = 0;
};

// An item with the places of its shape or exact form, when it has one.
struct ItemRef {
  std::uint32_t id = 0, shape = 0, exact = 0;
};

bool intersects(const Item& item, const QRect& view) {
  return item.left < view.x() + view.width() && item.right > view.x() &&
         item.top < view.y() + view.height() && item.bottom > view.y();
}

std::int16_t clamp16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

int clamp_px(double v) { return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)); }

}  // namespace

struct QtCanvas::Impl {
  std::vector<Item> items;
  std::vector<Shape> shapes;
  std::vector<CanvasItem> exact;
  std::vector<Block> blocks;
  // Items wider than kWideItemPx (the staff lines).
  std::vector<ItemRef> wide;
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

  // Twins drawn as pictures of their device size, by image, size and colour: a window at a
  // device-pixel ratio of 2 repaints from these, not from the paths. Like the images they
  // belong to one pass.
  mutable std::map<std::tuple<int, int, int, QRgb>, QImage> twin_pictures;

  // The twin of `image` drawn over `box`: from a picture when the box covers whole device
  // pixels (any whole ratio), else straight from the paths.
  void draw_twin(QPainter& painter, const GlyphTwin& twin, int image, const QRect& box,
                 const QColor& ink) const {
    const QTransform device = painter.deviceTransform();
    const QRectF on_device = device.mapRect(QRectF(box));
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (device.type() > QTransform::TxScale || !whole(on_device.x()) || !whole(on_device.y()) ||
        !whole(on_device.width()) || !whole(on_device.height())) {
      twin.render(painter, box, ink);
      return;
    }
    const QSize size(static_cast<int>(std::round(on_device.width())),
                     static_cast<int>(std::round(on_device.height())));
    const auto key = std::make_tuple(image, size.width(), size.height(), ink.rgba());
    auto hit = twin_pictures.find(key);
    if (hit == twin_pictures.end()) hit = twin_pictures.emplace(key, twin.picture(size, ink)).first;
    painter.drawImage(QRectF(box), hit->second);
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

  void add(const CanvasItem& full) {
    const auto id = static_cast<std::uint32_t>(items.size());
    if (id % kBlockItems == 0) {
      Block block;
      block.first_shape = static_cast<std::uint32_t>(shapes.size());
      block.first_exact = static_cast<std::uint32_t>(exact.size());
      blocks.push_back(block);
    }
    const ItemRef ref{id, static_cast<std::uint32_t>(shapes.size()),
                      static_cast<std::uint32_t>(exact.size())};
    Item item;
    item.kind = full.kind;
    item.left = full.left;
    item.right = full.right;
    item.top = clamp16(full.top);
    item.bottom = clamp16(full.bottom);
    const bool compact = item.top == full.top && item.bottom == full.bottom &&
                         (full.kind != CanvasItem::Kind::Image || full.image <= 0xffff);
    if (!compact) {
      item.flags |= kExact;
      exact.push_back(full);
    } else if (full.kind == CanvasItem::Kind::Image) {
      item.image = static_cast<std::uint16_t>(full.image);
    } else if (full.kind == CanvasItem::Kind::Line) {
      if (full.a > full.c) item.flags |= kFromRight;
      if (full.b > full.d) item.flags |= kFromBottom;
    } else {
      item.flags |= kShape;
      shapes.push_back(Shape{full.a, full.b, full.c, full.d, full.e});
    }
    if (static_cast<std::int64_t>(item.right) - item.left > kWideItemPx) {
      item.flags |= kWide;
      wide.push_back(ref);
    } else {
      Block& block = blocks.back();
      block.left = std::min(block.left, item.left);
      block.right = std::max(block.right, item.right);
    }
    items.push_back(item);
  }

  // The items of block `b` in drawing order, each with its places.
  template <class Visit>
  void walk_block(std::size_t b, const Visit& visit) const {
    std::uint32_t shape = blocks[b].first_shape, ex = blocks[b].first_exact;
    const std::size_t end = std::min(items.size(), (b + 1) * kBlockItems);
    for (std::size_t i = b * kBlockItems; i < end; ++i) {
      const Item& item = items[i];
      visit(item, ItemRef{static_cast<std::uint32_t>(i), shape, ex});
      if (item.flags & kShape) ++shape;
      if (item.flags & kExact) ++ex;
    }
  }

  // The items that reach into `view`, in drawing order.
  std::vector<ItemRef> visible(const QRect& view) const {
    std::vector<ItemRef> refs;
    const int view_right = view.x() + view.width();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b].left >= view_right || blocks[b].right <= view.x()) continue;
      walk_block(b, [&](const Item& item, const ItemRef& ref) {
        if ((item.flags & kWide) == 0 && intersects(item, view)) refs.push_back(ref);
      });
    }
    const auto narrow = static_cast<std::ptrdiff_t>(refs.size());
    for (const ItemRef& ref : wide)
      if (intersects(items[ref.id], view)) refs.push_back(ref);
    // Later drawing covers earlier drawing, as on the original surface.
    std::inplace_merge(refs.begin(), refs.begin() + narrow, refs.end(),
                       [](const ItemRef& a, const ItemRef& b) { return a.id < b.id; });
    return refs;
  }

  CanvasItem whole(const ItemRef& ref) const {
    const Item& item = items[ref.id];
    if (item.flags & kExact) return exact[ref.exact];
    CanvasItem out;
    out.kind = item.kind;
    out.left = item.left;
    out.top = item.top;
    out.right = item.right;
    out.bottom = item.bottom;
    switch (item.kind) {
      case CanvasItem::Kind::Image:
        out.image = item.image;
        break;
      case CanvasItem::Kind::Line:
        out.a = (item.flags & kFromRight) ? item.right - 1 : item.left;
        out.c = (item.flags & kFromRight) ? item.left : item.right - 1;
        out.b = (item.flags & kFromBottom) ? item.bottom - 1 : item.top;
        out.d = (item.flags & kFromBottom) ? item.top : item.bottom - 1;
        break;
      case CanvasItem::Kind::Disc:
      case CanvasItem::Kind::Arc: {
        const Shape& s = shapes[ref.shape];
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
  QImage image = load_glyph_image(path);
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
  CanvasItem item;
  item.kind = CanvasItem::Kind::Image;
  item.left = twips_to_px(x);
  item.top = twips_to_px(y);
  item.right = item.left + image.width();
  item.bottom = item.top + image.height();
  item.image = id;
  impl_->add(item);
}

void QtCanvas::paint_picture(const std::string& path, double x, double y) {
  paint_picture_by_id(picture_id(path), x, y);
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
  item.left = clamp_px(std::floor(item.a - item.c)) - 1;
  item.right = clamp_px(std::ceil(item.a + item.c)) + 1;
  item.top = clamp_px(std::floor(item.b - item.c)) - 1;
  item.bottom = clamp_px(std::ceil(item.b + item.c)) + 1;
  impl_->add(item);
}

void QtCanvas::arc(double x, double y, double radius, double start, double end) {
  CanvasItem s;
  s.kind = CanvasItem::Kind::Arc;
  s.a = twips_to_paint(x);
  s.b = twips_to_paint(y);
  s.c = std::abs(radius) / kTwipsPerPx;
  s.d = start;
  s.e = arc_sweep(start, end);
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
  s.left = clamp_px(std::floor(x0)) - margin;
  s.right = clamp_px(std::ceil(x1)) + margin;
  s.top = clamp_px(std::floor(y0)) - margin;
  s.bottom = clamp_px(std::ceil(y1)) + margin;
  impl_->add(s);
}

void QtCanvas::clear() {
  impl_->items.clear();
  impl_->shapes.clear();
  impl_->exact.clear();
  impl_->blocks.clear();
  impl_->wide.clear();
  impl_->images.clear();
  impl_->image_paths.clear();
  impl_->twins.clear();
  impl_->pass_cache.clear();
  impl_->tinted.clear();
  impl_->twin_pictures.clear();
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

QSize QtCanvas::size_px() const { return {width_to_px(impl_->width), kHeightPx}; }

void QtCanvas::set_on_change(std::function<void()> callback) {
  impl_->on_change = std::move(callback);
}

void QtCanvas::paint(QPainter& painter, const QRect& view) const {
  painter.save();
  painter.fillRect(view, Qt::white);
  const QColor black(Qt::black);
  const bool vectors = draws_vectors(painter);
  for (const ItemRef& ref : impl_->visible(view)) {
    const CanvasItem item = impl_->whole(ref);
    const QColor* highlight = impl_->highlight_of(item);
    const QColor& ink = highlight != nullptr ? *highlight : black;
    switch (item.kind) {
      case CanvasItem::Kind::Image:
        if (vectors) {
          const QRect box(item.left, item.top, item.right - item.left, item.bottom - item.top);
          if (const GlyphTwin* twin = impl_->twin(item.image)) {
            impl_->draw_twin(painter, *twin, item.image, box, ink);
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
        if (!vectors) {
          draw_mask(painter, disc_coverage(item.a, item.b, item.c), ink);
          break;
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(item.a, item.b), item.c, item.c);
        break;
      case CanvasItem::Kind::Arc: {
        if (!vectors) {
          draw_mask(painter, arc_coverage(item.a, item.b, item.c, item.d, item.e), ink);
          break;
        }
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
  for (std::size_t b = 0; b < impl_->blocks.size(); ++b)
    impl_->walk_block(b, [&](const Item&, const ItemRef& ref) { visit(impl_->whole(ref)); });
}

std::size_t QtCanvas::memory_bytes() const {
  return impl_->items.capacity() * sizeof(Item) + impl_->shapes.capacity() * sizeof(Shape) +
         impl_->exact.capacity() * sizeof(CanvasItem) + impl_->blocks.capacity() * sizeof(Block) +
         impl_->wide.capacity() * sizeof(ItemRef);
}

const QImage& QtCanvas::item_image(const CanvasItem& item) const {
  return impl_->images[item.image];
}

const GlyphTwin* QtCanvas::item_twin(const CanvasItem& item) const {
  return impl_->twin(item.image);
}

}  // namespace ruvy
