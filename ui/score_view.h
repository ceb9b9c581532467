#pragma once

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cairo/cairo_canvas.h"
#include "render/display_list.h"
#include "render/painter.h"
#include "render/pieces.h"
#include "render/pixels.h"
#include "score/model.h"
#include "score/score_delta.h"

class QScrollBar;

namespace ruvy {

// The score as the window shows it: the cut it is drawn from (which also finds the element of
// a click), the selected and the sounding element, and the part in
// view, canvas pixels [offset, offset + width), which the window's scroll bar moves.
//
// A paint draws the part of the cut in view onto a cairo canvas over an image of the view's size
// at the screen's device-pixel ratio, and shows that image: the pixels are the ones the PNG
// export draws.
//
// A long score without words, chords or repeat marks is cut as far as the view reaches first,
// so its first view is painted at once, and the rest between events, a slice at a time, after
// the view has been painted. Whatever needs the part not cut yet (the scroll bar's end, an
// element beyond it, the whole cut) cuts the rest first. The score drawn must stay as it is
// until the next draw.
class ScoreView : public QWidget {
 public:
  // A page of scrolling leaves this much of the old view in sight, so a glyph cut at the edge
  // is seen whole on the next page.
  static constexpr int kPageOverlap = 40;

  ScoreView(QScrollBar& scroll, std::string app_dir, QWidget* parent);
  ~ScoreView() override;

  // Draws `score` afresh on the canvas, keeping the cut for clicks and highlights. The
  // message of a drawing error, if any; what was drawn before it stays in view.
  std::optional<std::string> draw(const Score& score);
  // The same after `change` turned the score last drawn into `score`: the cut is made again
  // from the bar the change is in to where it meets the old one.
  std::optional<std::string> draw(const Score& score, const ScoreDelta::Change& change);

  // The selected element, drawn in the selection colour; the view follows it. An element past
  // the score's end selects nothing.
  std::optional<std::size_t> selection() const { return selected_; }
  void select(std::optional<std::size_t> element);
  // Ctrl+Left and Ctrl+Right: the neighbour of the selection; without one, the first element
  // in view going right, the last going left.
  void move_selection(int direction);
  // The first and last element that begin in the bar where `element` begins (the element alone
  // when it draws nothing).
  std::pair<std::size_t, std::size_t> bar_elements(std::size_t element);
  // The element being played, drawn in the sounding colour; nullopt when none.
  void set_sounding(std::optional<std::size_t> element);
  // Called after every change of the selection (clicks included).
  void set_on_selection(std::function<void()> changed) { on_selection_ = std::move(changed); }
  // Called once, after the next paint (each of several, in the order given).
  void after_next_paint(std::function<void()> painted) {
    on_painted_.push_back(std::move(painted));
  }
  // Called with the message when cutting the rest of a score fails after draw returned (a
  // glyph missing, a score that would draw too much): what draw would have returned.
  void set_on_failure(std::function<void(const std::string&)> failed) {
    on_failure_ = std::move(failed);
  }
  // Called with the global position at which the score's context menu is to open.
  void set_on_menu(std::function<void(QPoint)> open) { on_menu_ = std::move(open); }

  // The element drawn at canvas pixel column `x`, if any.
  std::optional<std::size_t> element_at(int x);
  // The canvas spans of an element's pieces, in twips.
  std::vector<std::pair<double, double>> element_spans(std::size_t element);
  // Where the menu key opens the menu, in the view's coordinates: at the selection when it is
  // drawn, else in the middle.
  QPoint menu_point();

  void set_offset(int px);
  int offset() const { return offset_; }
  // The inks of the selection and the sounding element, by their pieces' spans.
  const std::vector<Highlight>& highlights() const { return highlights_; }
  // The whole strip's width in canvas pixels.
  int strip_width();
  // The score cut into pieces as last drawn, the whole of it.
  const Cut& cut() {
    finish_cut();
    return cut_;
  }
  // Whether the rest of the score is still to be cut.
  bool cutting() const { return cutting_ != nullptr; }
  // Cuts the rest now.
  void finish_cut();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void show_highlights();
  void follow(std::size_t element);
  void sync_scroll();
  // The message when an image the pieces are drawn with cannot be read. `more`: the pieces
  // continue the cut last checked, whose images need not be asked again.
  std::optional<std::string> check_images(std::span<const Piece> pieces, bool more = false);
  // Cuts on as `step` says (through the part cutting_ has not cut yet); what fails is said
  // through on_failure_.
  void cut_further(const std::function<void(CutInParts&)>& step);
  // Makes sure the cut reaches past the view at offset `px`.
  void cut_to_view(int px);

  QScrollBar& scroll_;
  std::string app_dir_;
  // Reads the images a drawing needs, to say at once when one is missing.
  DisplayList probe_;
  std::unique_ptr<Painter> probe_painter_;
  bool probe_failed_ = false;  // said once for a cut
  // The rest of the score being cut, and the timer of its slices.
  std::unique_ptr<CutInParts> cutting_;
  QTimer slices_;
  int pass_ = 0;  // drawings made; a new one reads the glyphs afresh
  bool drawable_ = false;
  double width_twips_ = kWindowWidth;
  std::vector<Highlight> highlights_;
  // The view as last painted, and the canvas over it that keeps the glyphs of the list's pass.
  QImage image_;
  std::unique_ptr<CairoCanvas> view_canvas_;
  std::unique_ptr<Painter> view_painter_;
  int painted_pass_ = -1;
  Cut cut_;
  std::size_t element_count_ = 0;
  std::optional<std::size_t> selected_;
  std::optional<std::size_t> sounding_;
  int offset_ = 0;
  std::function<void()> on_selection_;
  std::function<void(QPoint)> on_menu_;
  std::vector<std::function<void()>> on_painted_;
  std::function<void(const std::string&)> on_failure_;
};

}  // namespace ruvy
