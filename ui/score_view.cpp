#include "ui/score_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/canvas.h"
#include "render/layout.h"
#include "render/pixels.h"

namespace ruvy {

namespace {

constexpr std::uint32_t kSelectionColour = 0x005ad2;
constexpr std::uint32_t kSoundingColour = 0xd75000;
// A score this long is cut in parts: what it saves is the time the whole cut takes before the
// first paint, which a shorter one does not notice.
constexpr std::size_t kCutInPartsFrom = 20000;
// How far the cut reaches past the view, in twips: the pieces either side of it whose ties and
// dots reach into it.
constexpr double kCutAhead = 3000;
// Pieces cut in one slice between events: a few milliseconds.
constexpr std::size_t kSlicePieces = 40000;

}  // namespace

ScoreView::ScoreView(QScrollBar& scroll, std::string app_dir, QWidget* parent)
    : QWidget(parent), scroll_(scroll), app_dir_(std::move(app_dir)) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the canvas paints its own white background
  connect(&scroll_, &QScrollBar::valueChanged, this, &ScoreView::set_offset);
  // End goes to the end of the whole strip.
  connect(&scroll_, &QScrollBar::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderToMaximum || !cutting_) return;
    finish_cut();
    scroll_.setSliderPosition(scroll_.maximum());
  });
  slices_.setSingleShot(true);
  slices_.setInterval(0);  // once the events waiting are handled
  connect(&slices_, &QTimer::timeout, this,
          [this] { cut_further([](CutInParts& parts) { parts.cut_pieces(kSlicePieces); }); });
}

ScoreView::~ScoreView() = default;

void ScoreView::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  const QSize device(static_cast<int>(std::ceil(width() * ratio)),
                     static_cast<int>(std::ceil(height() * ratio)));
  if (!view_canvas_ || image_.size() != device || image_.devicePixelRatio() != ratio) {
    view_painter_.reset();
    view_canvas_.reset();
    image_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio);
    if (!image_.isNull())
      view_canvas_ = std::make_unique<CairoCanvas>(reinterpret_cast<std::uint32_t*>(image_.bits()),
                                                   device.width(), device.height(),
                                                   static_cast<int>(image_.bytesPerLine()));
    if (view_canvas_) view_painter_ = std::make_unique<Painter>(*view_canvas_, app_dir_);
    painted_pass_ = -1;
  }
  QPainter painter(this);
  if (!view_canvas_) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  // The glyph files are read again only for a new drawing pass.
  if (painted_pass_ != pass_) {
    view_painter_->begin_pass();
    painted_pass_ = pass_;
  }
  image_.fill(Qt::white);
  view_canvas_->set_view(View{offset_ * kRasterTwipsPerPx, ratio});
  view_canvas_->set_highlights(highlights_);
  if (drawable_) {
    try {
      paint_cut_view(*view_painter_, cut_, offset_ * kRasterTwipsPerPx,
                     (offset_ + width()) * kRasterTwipsPerPx);
    } catch (const RenderError&) {
      // A glyph cairo cannot read: what was drawn stays; the pass said why.
    }
  }
  painter.drawImage(QPoint(0, 0), image_);
  // The rest of the cut follows the first paint of the part in view.
  if (cutting_ && !slices_.isActive()) slices_.start();
  // Each is called once; one may ask for another.
  std::vector<std::function<void()>> painted;
  painted.swap(on_painted_);
  for (const auto& call : painted) call();
}

int ScoreView::strip_width() {
  finish_cut();
  return width_to_px(width_twips_);
}

std::optional<std::string> ScoreView::draw(const Score& score) {
  element_count_ = score.elements.size();
  ++pass_;
  slices_.stop();
  cutting_.reset();
  std::optional<std::string> failure;
  try {
    if (score.elements.size() >= kCutInPartsFrom && CutInParts::applies(score)) {
      cutting_ = std::make_unique<CutInParts>(score, cut_);
      cutting_->cut_to_pen(
          static_cast<std::int64_t>((offset_ + width()) * kRasterTwipsPerPx + kCutAhead));
      if (cutting_->done()) cutting_.reset();
    } else {
      cut_ = cut_partial(score);
    }
    drawable_ = true;
  } catch (const RenderError& error) {
    cutting_.reset();
    cut_ = Cut{};  // nothing is drawn
    drawable_ = false;
    failure = error.what();
  }
  if (drawable_) {
    failure = check_images(cut_.pieces);
    if (!failure && cut_.error) failure = *cut_.error;
  }
  width_twips_ = drawable_ ? ruvy::strip_width(cut_) : kWindowWidth;
  sync_scroll();
  update();
  show_highlights();
  return failure;
}

std::optional<std::string> ScoreView::draw(const Score& score, const ScoreDelta::Change& change) {
  // A cut not made to its end is of the score before the change: the new one is cut afresh.
  // So is a long score most of which changed (a transposition), whose view is painted sooner
  // from a new cut in parts than from the old one cut again to its end.
  const bool most =
      change.inserted >= kCutInPartsFrom && 2 * change.inserted > score.elements.size();
  if (!drawable_ || change.drawing || cutting_ || most ||
      element_count_ != score.elements.size() + change.removed - change.inserted)
    return draw(score);
  std::optional<Recut> made;
  try {
    made = recut(cut_, score, change.first, change.removed, change.inserted);
  } catch (const RenderError&) {
    made.reset();  // the whole cut says why
  }
  if (!made) return draw(score);
  element_count_ = score.elements.size();
  // The glyphs of the other pieces were read when they were made.
  std::optional<std::string> failure = check_images(
      std::span<const Piece>(cut_.pieces).subspan(made->first, made->last - made->first));
  width_twips_ = ruvy::strip_width(cut_);
  sync_scroll();
  update();
  show_highlights();
  return failure;
}

std::optional<std::string> ScoreView::check_images(std::span<const Piece> pieces, bool more) {
  // Each view paints only its own glyphs; a missing one is said when the score is drawn, as
  // a whole pass would say it.
  if (!more || !probe_painter_) {
    probe_.begin_pass();
    probe_painter_ = std::make_unique<Painter>(probe_, app_dir_);
    probe_failed_ = false;
  }
  if (probe_failed_) return std::nullopt;  // said already
  try {
    probe_painter_->ask_images(cut_.time.beats, cut_.time.unit, cut_.tonina, pieces);
  } catch (const RenderError& error) {
    probe_failed_ = true;
    return error.what();
  }
  return std::nullopt;
}

void ScoreView::finish_cut() {
  if (cutting_) cut_further([](CutInParts& parts) { parts.cut_rest(); });
}

void ScoreView::cut_further(const std::function<void(CutInParts&)>& step) {
  if (!cutting_) return;
  const std::size_t from = cut_.pieces.size();
  std::optional<std::string> failure;
  try {
    step(*cutting_);
  } catch (const RenderError& error) {
    // Refused on the way, as the whole cut would have refused it: nothing is drawn.
    failure = error.what();
    cutting_.reset();
    cut_ = Cut{};
    drawable_ = false;
  }
  if (drawable_) {
    failure = check_images(std::span<const Piece>(cut_.pieces).subspan(from), true);
    if (!failure && cut_.error) failure = *cut_.error;
    if (cutting_->done()) cutting_.reset();
  }
  width_twips_ = drawable_ ? ruvy::strip_width(cut_) : kWindowWidth;
  if (!cutting_) slices_.stop();
  sync_scroll();
  if (cutting_ && !slices_.isActive() && isVisible()) slices_.start();
  if (!drawable_) {
    update();
    show_highlights();
  }
  if (failure && on_failure_) on_failure_(*failure);
}

void ScoreView::cut_to_view(int px) {
  const double reach = (px + width()) * kRasterTwipsPerPx + kCutAhead;
  if (cutting_ && cut_.end < reach)
    cut_further([reach](CutInParts& parts) { parts.cut_to_pen(static_cast<std::int64_t>(reach)); });
}

void ScoreView::set_offset(int px) {
  if (px == offset_) return;
  cut_to_view(px);
  offset_ = px;
  update();
}

void ScoreView::sync_scroll() {
  // While the rest is being cut, the strip is as long as the part cut, at the rate so far.
  double twips = width_twips_;
  if (cutting_ && cutting_->cut_elements() > 0)
    twips *= static_cast<double>(element_count_) / static_cast<double>(cutting_->cut_elements());
  const int top = std::max(0, width_to_px(twips) - width());
  if (scroll_.maximum() != top) scroll_.setRange(0, top);
}

void ScoreView::select(std::optional<std::size_t> element) {
  if (element && *element >= element_count_) element.reset();
  selected_ = element;
  if (on_selection_) on_selection_();
  show_highlights();
  if (selected_) follow(*selected_);
}

std::pair<std::size_t, std::size_t> ScoreView::bar_elements(std::size_t element) {
  if (cutting_ && element >= cutting_->cut_elements()) finish_cut();
  const auto& pieces = cut_.pieces;
  const auto first_of = [&](std::size_t p) {
    return p == 0 || pieces[p - 1].element != pieces[p].element;
  };
  const auto at = static_cast<std::size_t>(
      std::partition_point(pieces.begin(), pieces.end(),
                           [element](const Piece& p) { return p.element < element; }) -
      pieces.begin());
  if (at == pieces.size() || pieces[at].element != element) return {element, element};
  const std::uint32_t bar = pieces[at].bar;
  std::size_t from = at, to = at;
  while (from > 0 && pieces[from - 1].bar == bar) --from;
  while (to + 1 < pieces.size() && pieces[to + 1].bar == bar) ++to;
  while (from < at && !first_of(from)) ++from;  // an element from the bar before
  while (to > at && !first_of(to)) --to;        // goes on into the next bar
  return {pieces[from].element, pieces[to].element};
}

void ScoreView::move_selection(int direction) {
  if (element_count_ == 0) return;
  if (!selected_) {
    const double left = offset_ * kRasterTwipsPerPx;
    const double right = left + width() * kRasterTwipsPerPx;
    std::optional<std::size_t> first, last;
    for (const Piece& piece : cut_.pieces) {
      if (piece.pen < left) continue;
      if (piece.end() > right) break;
      if (!first) first = piece.element;
      last = piece.element;
    }
    select(direction > 0 ? first.value_or(0) : last.value_or(element_count_ - 1));
  } else if (direction < 0 && *selected_ > 0) {
    select(*selected_ - 1);
  } else if (direction > 0 && *selected_ + 1 < element_count_) {
    select(*selected_ + 1);
  }
}

void ScoreView::set_sounding(std::optional<std::size_t> element) {
  sounding_ = element;
  show_highlights();
  if (sounding_) follow(*sounding_);
}

std::vector<std::pair<double, double>> ScoreView::element_spans(std::size_t element) {
  if (cutting_ && element >= cutting_->cut_elements()) finish_cut();
  std::vector<std::pair<double, double>> spans;
  const auto first =
      std::lower_bound(cut_.pieces.begin(), cut_.pieces.end(), element,
                       [](const Piece& piece, std::size_t e) { return piece.element < e; });
  for (auto piece = first; piece != cut_.pieces.end() && piece->element == element; ++piece)
    spans.emplace_back(piece->pen, static_cast<double>(piece->end()));
  return spans;
}

std::optional<std::size_t> ScoreView::element_at(int x) {
  // The pieces lie in pen order.
  const double twips = (x + 0.5) * kRasterTwipsPerPx;
  if (twips >= cut_.end) finish_cut();
  auto after = std::upper_bound(cut_.pieces.begin(), cut_.pieces.end(), twips,
                                [](double t, const Piece& piece) { return t < piece.pen; });
  if (after == cut_.pieces.begin()) return std::nullopt;
  const Piece& piece = *std::prev(after);
  if (twips >= static_cast<double>(piece.end())) return std::nullopt;
  return piece.element;
}

QPoint ScoreView::menu_point() {
  QPoint at = rect().center();
  if (selected_) {
    const auto spans = element_spans(*selected_);
    if (!spans.empty())
      at.setX(std::clamp(static_cast<int>(spans.front().second / kRasterTwipsPerPx) - offset_, 0,
                         width() - 1));
  }
  return at;
}

void ScoreView::show_highlights() {
  std::vector<Highlight> highlights;
  const auto add = [&](std::optional<std::size_t> element, std::uint32_t colour) {
    if (!element) return;
    for (const auto& [from, to] : element_spans(*element)) highlights.push_back({from, to, colour});
  };
  add(sounding_, kSoundingColour);  // the first match wins
  add(selected_, kSelectionColour);
  if (highlights == highlights_) return;
  highlights_ = std::move(highlights);
  update();
}

void ScoreView::follow(std::size_t element) {
  const auto spans = element_spans(element);
  if (spans.empty()) return;
  const int left = static_cast<int>(spans.front().first / kRasterTwipsPerPx);
  const int right = static_cast<int>(spans.back().second / kRasterTwipsPerPx) + 1;
  const int view = scroll_.value();
  // An element in view stays where it is; one brought into view keeps some of its neighbours
  // in sight.
  if (left < view) {
    scroll_.setValue(left - kPageOverlap);
  } else if (right > view + width()) {
    scroll_.setValue(right - width() + kPageOverlap);
  }
}

void ScoreView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  select(element_at(offset_ + static_cast<int>(event->position().x())));
  event->accept();
}

void ScoreView::wheelEvent(QWheelEvent* event) {
  // The mouse wheel, with Shift too, scrolls along the score.
  QApplication::sendEvent(&scroll_, event);
  event->accept();
}

void ScoreView::contextMenuEvent(QContextMenuEvent* event) {
  if (on_menu_) on_menu_(event->globalPos());
  event->accept();
}

}  // namespace ruvy
