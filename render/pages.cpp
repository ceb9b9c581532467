#include "render/pages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "render/painter.h"

namespace ruvy {
namespace {

// Shifts everything the glyph painter draws to where the system stands on the page.
class ShiftedCanvas : public Canvas {
 public:
  explicit ShiftedCanvas(Canvas& target) : target_(target) {}
  void shift(double dx, double dy) {
    dx_ = dx;
    dy_ = dy;
  }

  void begin_pass() override { target_.begin_pass(); }
  void paint_picture(const std::string& path, double x, double y) override {
    target_.paint_picture(path, x + dx_, y + dy_);
  }
  void line(double x1, double y1, double x2, double y2) override {
    target_.line(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_);
  }
  void disc(double x, double y, double radius) override { target_.disc(x + dx_, y + dy_, radius); }
  void arc(double x, double y, double radius, double start, double end) override {
    target_.arc(x + dx_, y + dy_, radius, start, end);
  }
  void text(const std::string& utf8, double x, double y, double size, TextAlign align) override {
    target_.text(utf8, x + dx_, y + dy_, size, align);
  }
  void begin_page(double width, double height) override { target_.begin_page(width, height); }
  void clear() override { target_.clear(); }
  double width() const override { return target_.width(); }
  void set_width(double twips) override { target_.set_width(twips); }

 private:
  Canvas& target_;
  double dx_ = 0, dy_ = 0;
};

std::vector<LineItem> line_items(const Cut& cut) {
  std::vector<LineItem> items;
  items.reserve(cut.pieces.size() + cut.bar_lines.size());
  std::size_t line = 0;
  const auto bar_lines_before = [&](std::size_t bar) {
    for (; line < cut.bar_lines.size() && line < bar; ++line) {
      const std::int64_t x = cut.bar_lines[line];
      items.push_back({x, x + kBarLineAdvance, static_cast<std::uint32_t>(line), true});
    }
  };
  for (std::size_t i = 0; i < cut.pieces.size(); ++i) {
    const Piece& piece = cut.pieces[i];
    bar_lines_before(piece.bar);
    items.push_back({piece.pen, piece.end(), static_cast<std::uint32_t>(i), false});
  }
  bar_lines_before(cut.bar_lines.size());
  return items;
}

// Where a run of items stops: at a bar line the line itself, else the pen after the piece.
std::int64_t stop_of(const LineItem& item) { return item.bar_line ? item.pen : item.end; }

}  // namespace

std::optional<Paper> paper_named(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Paper& paper : {kA4, kLetter}) {
    if (paper.name == lower) return paper;
  }
  return std::nullopt;
}

std::string title_for_path(const std::string& path) {
  if (path.empty() || path == "-") return {};
  return std::filesystem::path(path).stem().string();
}

PageLayout lay_out_pages(const Cut& cut, const PageSetup& setup) {
  // Checked as written: a NaN fails both comparisons.
  if (!kStaffSpaceRangeMm.contains(setup.staff_space_mm)) {
    throw RenderError("Velikost osnovy (mezera mezi linkami) musí být " +
                      from_to_text(kStaffSpaceRangeMm) + " mm");
  }
  PageLayout layout;
  layout.scale = setup.staff_space_mm / kDefaultStaffSpaceMm;
  layout.width = setup.paper_width_mm * kTwipsPerMm / layout.scale;
  layout.height = setup.paper_height_mm * kTwipsPerMm / layout.scale;
  layout.margin = kMarginMm * kTwipsPerMm / layout.scale;
  layout.text_width = std::floor(layout.width - 2 * layout.margin);
  const double text_height = layout.height - 2 * layout.margin;
  // A line must hold the clef, the time signature and a few notes; a page at least one line.
  if (!(layout.text_width >= 4 * kFirstPen) ||
      !(text_height >= kTitleBlock + kSystemBottom - kSystemTop)) {
    throw RenderError("Papír je pro tuto velikost osnovy příliš malý");
  }
  layout.items = line_items(cut);
  const std::vector<LineItem>& items = layout.items;
  const std::size_t n = items.size();
  const bool has_time = has_time_signature(cut.time.beats, cut.time.unit);

  // Systems, filled greedily with whole bars.
  std::vector<System> systems;
  std::size_t s = 0;
  do {
    System system;
    system.first = s;
    system.time_signature = systems.empty() && has_time;
    system.start = system.time_signature ? kFirstPen : kClefOnlyPen;
    const auto fits = [&](std::size_t end) {
      return system.start + (stop_of(items[end - 1]) - items[s].pen) <= layout.text_width;
    };
    std::size_t t = s;
    while (t < n) {
      std::size_t bar_end = t;
      while (bar_end < n && !items[bar_end].bar_line) ++bar_end;
      bar_end = std::min(bar_end + 1, n);  // with its bar line
      if (!fits(bar_end)) break;
      t = bar_end;
    }
    if (t == s && s < n) {
      // The bar alone is wider than a line: as many of its pieces as fit, at least one. Its
      // bar line never comes first on the next line, since it fits wherever its last piece does.
      t = s + 1;
      while (t < n && fits(t + 1)) ++t;
    }
    system.last = t;
    systems.push_back(system);
    s = t;
  } while (s < n);

  for (System& system : systems) {
    const bool last = &system == &systems.back();
    const double extent =
        system.last > system.first
            ? system.start + (stop_of(items[system.last - 1]) - items[system.first].pen)
            : system.start;
    const std::size_t count = system.last - system.first;
    system.justified = !last && count > 1;
    if (system.justified) {
      system.stretch = (layout.text_width - extent) / static_cast<double>(count - 1);
      system.staff_end = layout.text_width;
    } else {
      system.staff_end = extent;
    }
  }

  // Pages, filled from the top.
  const double band = kSystemBottom - kSystemTop;
  const double bottom = layout.height - layout.margin;
  double y = layout.margin + (setup.title.empty() ? 0 : kTitleBlock);
  layout.pages.push_back(Page{{}, 1});
  for (const System& system : systems) {
    if (y + band > bottom && !layout.pages.back().systems.empty()) {
      layout.pages.push_back(Page{{}, layout.pages.back().number + 1});
      y = layout.margin;
    }
    System placed = system;
    placed.top = y - kSystemTop;
    layout.pages.back().systems.push_back(placed);
    y += kSystemDistance;
  }
  return layout;
}

int paint_pages(Canvas& canvas, const Cut& cut, const PageLayout& layout,
                const std::string& title, const std::string& app_dir, int first, int last) {
  ShiftedCanvas shifted(canvas);
  Painter painter(shifted, app_dir);
  canvas.begin_pass();
  // The piece drawn last, where it was drawn: a tie from it may cross into the next system.
  std::optional<Piece> previous;
  int painted = 0;
  for (const Page& page : layout.pages) {
    if (page.number < first || (last > 0 && page.number > last)) {
      // Not painted, but a tie from its last piece goes on on the next page.
      for (const System& system : page.systems)
        for (std::size_t i = system.first; i < system.last; ++i)
          if (!layout.items[i].bar_line) previous = cut.pieces[layout.items[i].index];
      continue;
    }
    ++painted;
    canvas.begin_page(layout.width, layout.height);
    if (page.number == 1 && !title.empty()) {
      canvas.text(title, layout.width / 2, layout.margin + kTitleSize, kTitleSize,
                  TextAlign::centre);
    }
    if (page.number > 1) {
      canvas.text(std::to_string(page.number), layout.width / 2,
                  layout.height - layout.margin / 2 + kPageNumberSize / 3, kPageNumberSize,
                  TextAlign::centre);
    }
    for (const System& system : page.systems) {
      shifted.shift(layout.margin, system.top);
      painter.paint_clef();
      if (system.time_signature) painter.paint_time_signature(cut.time.beats, cut.time.unit);
      bool first_piece = true;
      for (std::size_t i = system.first; i < system.last; ++i) {
        const LineItem& item = layout.items[i];
        const auto x = static_cast<std::int32_t>(std::lround(layout.x_of(system, i)));
        if (item.bar_line) {
          painter.taktova_cara(x);
          continue;
        }
        Piece piece = cut.pieces[item.index];
        piece.pen = x;
        painter.paint_piece(piece);
        if (previous && previous->tie_next) {
          if (first_piece) {
            painter.kresli_oblouk(system.start - kBrokenTieLead, Painter::tie_end(piece),
                                  piece.shown);
          } else {
            painter.tie(*previous, piece);
          }
        }
        previous = piece;
        first_piece = false;
      }
      // A tie that goes on in the next system: its first part ends with this line.
      if (previous && previous->tie_next && !first_piece && system.last < layout.items.size()) {
        painter.kresli_oblouk(Painter::tie_start(*previous), system.staff_end - kBrokenTieGap,
                              previous->shown);
      }
      painter.paint_staff(system.staff_end);
    }
  }
  return painted;
}

int draw_pages(Canvas& canvas, const Score& score, const PageSetup& setup,
               const std::string& app_dir) {
  const Cut cut = cut_into_bars(score);
  const PageLayout layout = lay_out_pages(cut, setup);
  return paint_pages(canvas, cut, layout, setup.title, app_dir, setup.first_page,
                     setup.last_page);
}

}  // namespace ruvy
