#include "render/pages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "render/beams.h"
#include "render/painter.h"
#include "render/song_text.h"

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
  void polygon(std::span<const Point> points) override {
    shifted_.assign(points.begin(), points.end());
    for (Point& p : shifted_) p = {p.x + dx_, p.y + dy_};
    target_.polygon(shifted_);
  }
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
  std::vector<Point> shifted_;
};

// How far above a head's middle its ink reaches: the head, a sign before it, a stem up.
constexpr double kHeadTop = 50;
constexpr double kSignTop = 155;
constexpr double kStemUpTop = 335;
// Below a chord's baseline its descenders, and a little air.
constexpr double kChordClearance = 75;

// The ink of a piece from its pen, and the room it takes apart from its duration.
double ink_of(const Piece& piece, bool beamed = false) {
  if (!piece.note) return piece.dotted ? kRestAndDotInk : kRestInk;
  const double sign = piece.accidental == Accidental::none ? 0 : kSharpWidth;
  double ink = piece.value == 1 && !beamed ? kFlagInk : kNoteInk;
  if (piece.dotted || has_ledger_line(piece.shown)) ink = std::max(ink, kHeadAndDotInk);
  return sign + ink;
}
double fixed_room(const Piece& piece) {
  return (piece.note && piece.accidental != Accidental::none ? kSharpWidth : 0) +
         (piece.dotted ? kDotRoom : 0);
}

std::vector<LineItem> line_items(const Cut& cut) {
  std::vector<LineItem> items;
  items.reserve(cut.pieces.size() + cut.bar_lines.size() + 1);
  double pen = 0, flex = 0;
  const auto add = [&](double fixed, double room, std::uint32_t index, bool bar_line) {
    items.push_back({pen, pen + fixed + room, flex, flex + room, index, bar_line});
    pen += fixed + room;
    flex += room;
  };
  // The repeat signs: in place of a bar line, or of their own before a piece (or the end).
  std::vector<std::uint8_t> bar_signs, piece_signs;
  if (!cut.repeats.empty()) {
    bar_signs.assign(cut.bar_lines.size(), 0);
    piece_signs.assign(cut.pieces.size() + 1, 0);
    for (const RepeatSign& sign : cut.repeats) {
      if (sign.bar_line != kNoBarLine)
        bar_signs[sign.bar_line] |= sign.marks;
      else
        piece_signs[sign.piece] |= sign.marks;
    }
  }
  std::size_t line = 0;
  const auto bar_lines_before = [&](std::size_t bar) {
    for (; line < cut.bar_lines.size() && line < bar; ++line) {
      const std::uint8_t marks = bar_signs.empty() ? 0 : bar_signs[line];
      // An end's dots before the line, a start's after it.
      if (marks & kRepeatEnd) {
        if (!items.empty()) items.back().end += kRepeatEndLead;
        pen += kRepeatEndLead;
      }
      add(kPageBarRoom + ((marks & kRepeatStart) ? kRepeatStartAfter : 0), 0,
          static_cast<std::uint32_t>(line), true);
      items.back().repeat = marks;
    }
  };
  // A sign of its own takes its room before its piece.
  const auto sign_before = [&](std::size_t piece) {
    if (piece_signs.empty() || piece_signs[piece] == 0) return;
    const double room = repeat_sign_room(piece_signs[piece]);
    if (!items.empty()) items.back().end += room;
    pen += room;
  };
  // Words and chords keep apart at the natural width; justification only widens the gaps.
  std::size_t mark = 0;
  double syllable_right = -1e18, chord_right = -1e18;
  const auto clear_song_marks = [&](std::size_t i) {
    const std::size_t first = mark;
    for (; mark < cut.marks.size() && cut.marks[mark].piece == i; ++mark) {
    }
    if (first == mark) return;
    const double centre = pen + song_mark_centre(cut.pieces[i]) - cut.pieces[i].pen;
    double need = 0;
    for (std::size_t m = first; m < mark; ++m) {
      const SongMark& sm = cut.marks[m];
      const double half = serif_text_width(sm.text, sm.chord ? kChordSize : kSyllableSize) / 2;
      need = std::max(need,
                      (sm.chord ? chord_right : syllable_right) + kSongTextGap - (centre - half));
    }
    if (need > 0) {
      if (!items.empty()) items.back().end += need;
      pen += need;
    }
    for (std::size_t m = first; m < mark; ++m) {
      const SongMark& sm = cut.marks[m];
      const double half = serif_text_width(sm.text, sm.chord ? kChordSize : kSyllableSize) / 2;
      if (sm.chord) {
        chord_right = centre + need + half;
      } else {
        syllable_right = centre + need + half + (sm.hyphen ? kHyphenLength + 2 * kSongTextGap : 0);
      }
    }
  };
  // A beamed eighth needs no room for its flag.
  const std::vector<BeamPart> beams = beam_parts(cut);
  for (std::size_t i = 0; i < cut.pieces.size(); ++i) {
    const Piece& piece = cut.pieces[i];
    bar_lines_before(piece.bar);
    sign_before(i);
    clear_song_marks(i);
    const double room = duration_room(piece.value, piece.dotted);
    // A glyph wider than its room takes the difference as fixed room.
    const double fixed =
        std::max(fixed_room(piece), ink_of(piece, beams[i] != BeamPart::none) + kMinGap - room);
    add(fixed, room, static_cast<std::uint32_t>(i), false);
    if (!piece_signs.empty()) items.back().repeat = piece_signs[i];
  }
  bar_lines_before(cut.bar_lines.size());
  // The piece ends with the final bar line, in place of the last bar's line or after an
  // incomplete bar; a repeat's end there is drawn as itself.
  if (!items.empty()) {
    const std::uint8_t end_sign = piece_signs.empty() ? 0 : piece_signs[cut.pieces.size()];
    if (!items.back().bar_line) {
      if (end_sign != 0) {
        items.back().end += kRepeatEndLead;
        pen += kRepeatEndLead;
      }
      add(kPageBarRoom, 0, static_cast<std::uint32_t>(cut.bar_lines.size()), true);
      items.back().repeat = end_sign;
    }
    items.back().final_bar = true;
  }
  return items;
}

// Room a line's start keeps for a repeat beginning there: after the bar line that ends the line
// before, or on the first piece.
double start_sign_room(const std::vector<LineItem>& items, std::size_t first) {
  const bool after_bar =
      first > 0 && items[first - 1].bar_line && (items[first - 1].repeat & kRepeatStart) != 0;
  const bool own =
      first < items.size() && !items[first].bar_line && (items[first].repeat & kRepeatStart) != 0;
  return after_bar || own ? repeat_sign_room(kRepeatStart) : 0;
}

// Where a run of items stops: at a bar line the line itself, else the pen after the piece.
double stop_of(const LineItem& item) { return item.bar_line ? item.pen : item.end; }
double flex_stop_of(const LineItem& item) { return item.bar_line ? item.flex : item.flex_end; }

// The bar an item belongs to, counted from 0: a bar line closes its bar.
std::uint32_t bar_of(const Cut& cut, const LineItem& item) {
  return item.bar_line ? item.index : cut.pieces[item.index].bar;
}

// The thin and thick lines that end the piece, the thick one's right edge at x.
void final_bar_line(Canvas& canvas, double x) {
  const double pen = kPageLineWidth;
  const double thick_left = x - kFinalThick;
  canvas.line(thick_left - kFinalGap - pen / 2, 600, thick_left - kFinalGap - pen / 2, 950);
  // As tall as the thin line, whose square caps reach half a pen past the staff.
  fill_rectangle(canvas, thick_left, 600 - pen / 2, x, 950 + pen / 2);
}

struct ItemsOf {
  std::vector<std::size_t> piece, bar_line;
};

// A beam drawn on one system: its items (consecutive pieces, no bar line between them) and
// its stems and beam where the system places them.
struct SystemBeam {
  std::vector<std::size_t> items;
  BeamShape shape;
};

// The beams of one system: those of the cut, cut again where the system begins or ends inside
// one; what is left of a beam as one note keeps its flag.
std::vector<SystemBeam> beams_of(const PageLayout& layout, const System& system, const Cut& cut,
                                 const std::vector<BeamPart>& parts) {
  std::vector<SystemBeam> out;
  std::vector<std::size_t> run;
  const auto close = [&] {
    if (run.size() >= 2) {
      std::vector<BeamNote> notes;
      for (const std::size_t i : run) {
        Piece piece = cut.pieces[layout.items[i].index];
        piece.pen = static_cast<std::int32_t>(std::lround(layout.x_of(system, i)));
        notes.push_back({Painter::head_left(piece), Painter::head_middle(piece.shown),
                         piece.shown < kStemDownFrom});
      }
      out.push_back({run, beam_shape(notes)});
    }
    run.clear();
  };
  for (std::size_t i = system.first; i < system.last; ++i) {
    const LineItem& item = layout.items[i];
    const BeamPart part = item.bar_line ? BeamPart::none : parts[item.index];
    if (part == BeamPart::none || part == BeamPart::begin) close();
    if (part != BeamPart::none) run.push_back(i);
    if (part == BeamPart::end) close();
  }
  close();
  return out;
}

// The stem drawn on piece item `i` of `system`: its beam's, or its image's own.
Stem stem_on(const PageLayout& layout, const System& system, const Cut& cut,
             const std::vector<BeamPart>& parts, std::size_t i) {
  for (const SystemBeam& b : beams_of(layout, system, cut, parts))
    if (b.items.front() <= i && i <= b.items.back()) return b.shape.up ? Stem::up : Stem::down;
  return own_stem(cut.pieces[layout.items[i].index]);
}

// The beam itself: its outer edge where the stems end, its thickness toward the heads.
void paint_beam(Canvas& canvas, const BeamShape& shape) {
  const double inward = shape.up ? kBeamThickness : -kBeamThickness;
  const Point corners[] = {{shape.left, shape.y_left},
                           {shape.right, shape.y_right},
                           {shape.right, shape.y_right + inward},
                           {shape.left, shape.y_left + inward}};
  canvas.polygon(corners);
}

// The part of an ending's bracket on one system: from its first bar line or piece (or the line's
// start, the number with it only where it begins) to its last (or the line's end).
void paint_ending(Painter& painter, const Cut& cut, const PageLayout& layout, const System& system,
                  const Ending& e, const ItemsOf& where, const std::vector<SystemBeam>& beams) {
  const std::size_t a =
      e.left_bar_line != kNoBarLine ? where.bar_line[e.left_bar_line] : where.piece[e.first];
  const std::size_t b =
      e.right_bar_line != kNoBarLine ? where.bar_line[e.right_bar_line] : where.piece[e.last];
  // A bar line that ends a line starts the bracket on the next.
  const bool starts_after_break = layout.items[a].bar_line && a + 1 == system.first;
  if (b < system.first || a >= system.last || (layout.items[a].bar_line && a + 1 == system.last))
    return;
  const bool begins = a >= system.first || starts_after_break;
  const bool ends = b < system.last;
  const double left = a >= system.first
                          ? layout.x_of(system, a)
                          : system.start - start_sign_room(layout.items, system.first) - kMinGap;
  double right = system.staff_end;
  if (ends) {
    right = layout.x_of(system, b);
    if (!layout.items[b].bar_line) right += ink_of(cut.pieces[layout.items[b].index]) + kMinGap;
  }
  // The number keeps clear of the notes under it: the bracket rises above their heads, signs
  // and stems, as LilyPond sets it over the notes.
  double raise = 0;
  if (begins) {
    const double from = left + kEndingNumberX - kMinGap;
    const double to = left + kEndingNumberX +
                      serif_text_width(std::to_string(e.number) + ".", kEndingNumberSize) + kMinGap;
    std::size_t beam = 0;
    for (std::size_t i = std::max(a, system.first); i < system.last; ++i) {
      const LineItem& item = layout.items[i];
      const double x = layout.x_of(system, i);
      if (x > to) break;
      if (item.bar_line) continue;
      const Piece& piece = cut.pieces[item.index];
      if (!piece.note || x + ink_of(piece) < from) continue;
      const double head = Painter::head_middle(piece.shown);
      double top = head - (piece.accidental != Accidental::none ? kSignTop : kHeadTop);
      while (beam < beams.size() && beams[beam].items.back() < i) ++beam;
      if (beam < beams.size() && beams[beam].items.front() <= i) {
        if (beams[beam].shape.up)
          top = std::min(top, beams[beam].shape.stem_end[i - beams[beam].items.front()]);
      } else if (own_stem(piece) == Stem::up) {
        top = std::min(top, head - kStemUpTop);
      }
      raise = std::max(raise, kEndingNumberY + kMinGap / 2 - top);
    }
  }
  // Not into the chords over the staff, though.
  if (cut.has_chords) raise = std::min(raise, kEndingY - kChordBaseline - kChordClearance);
  painter.ending_bracket(left, right, e.number, begins, ends && e.closed, raise);
}

}  // namespace

std::vector<std::string> wrapped_lines(std::string_view text, double size, double width) {
  if (serif_text_width(text, size) <= width) return {std::string(text)};
  std::vector<std::string> lines;
  std::string line;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string_view::npos) to = text.size();
    const std::string_view word = text.substr(from, to - from);
    from = to + 1;
    if (word.empty()) continue;
    const std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (!line.empty() && serif_text_width(longer, size) > width) {
      lines.push_back(std::move(line));
      line = std::string(word);
    } else {
      line = longer;
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

std::uint32_t bar_number(const Cut& cut, std::uint32_t bar) {
  const std::int64_t bar_eighths =
      std::int64_t{cut.time.beats} * 8 / std::max<int>(cut.time.unit, 1);
  const bool upbeat = cut.predtakt > 0 && cut.predtakt < bar_eighths;
  return upbeat ? bar : bar + 1;
}

double duration_room(int value, bool dotted) {
  const double room = kEighthRoom * std::sqrt(double(std::max(value, 1)));
  return dotted ? room * (1 + (std::numbers::sqrt2 - 1) / 2) : room;
}

double line_stretch(const std::vector<LineItem>& items, std::size_t first, std::size_t last,
                    double start, double text_width) {
  if (last <= first) return 0;
  const double content = stop_of(items[last - 1]) - items[first].pen;
  const double flex = flex_stop_of(items[last - 1]) - items[first].flex;
  if (content <= 0) return 0;
  if (flex <= 0) return text_width - start >= content ? 0 : -1;
  return (text_width - start - content) / flex;
}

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
  // Chords take room above the glyphs, words below them: their systems stand further apart.
  const double band_top = cut.has_chords ? kChordTop : kSystemTop;
  const double band_bottom = cut.has_syllables ? kSyllableBottom : kSystemBottom;
  const double band = band_bottom - band_top;
  const double distance = kSystemDistance + (kSystemTop - band_top) + (band_bottom - kSystemBottom);
  layout.author = setup.author;
  layout.title_lines =
      std::max<std::size_t>(1, wrapped_lines(setup.title, kTitleSize, layout.text_width).size());
  layout.author_lines =
      std::max<std::size_t>(1, wrapped_lines(setup.author, kAuthorSize, layout.text_width).size());
  const double title_block =
      (setup.title.empty() ? 0 : kTitleBlock + double(layout.title_lines - 1) * kTitleLeading) +
      (setup.author.empty() ? 0 : kAuthorLine + double(layout.author_lines - 1) * kAuthorLeading);
  // A line must hold the clef, the time signature and a few notes; a page at least one line.
  if (!(layout.text_width >= 4 * kFirstPen) || !(text_height >= kTitleBlock + kAuthorLine + band)) {
    throw RenderError("Papír je pro tuto velikost osnovy příliš malý");
  }
  layout.items = line_items(cut);
  const std::vector<LineItem>& items = layout.items;
  const std::size_t n = items.size();
  const bool has_time = has_time_signature(cut.time.beats, cut.time.unit);
  // Where the first piece of a line stands: after the clef and the key, and on the first line
  // after the time signature too.
  const double first_start = first_pen(cut.tonina, cut.time.beats, cut.time.unit);
  const double later_start = kClefOnlyPen + key_signature_width(cut.tonina);

  // The units a line is made of: whole bars, and a bar wider than a line cut into runs of
  // pieces that fit on any line (after the clef and the time signature).
  std::vector<std::size_t> unit_ends;
  for (std::size_t s = 0; s < n;) {
    std::size_t bar_end = s;
    while (bar_end < n && !items[bar_end].bar_line) ++bar_end;
    bar_end = std::min(bar_end + 1, n);  // with its bar line
    const auto fits = [&](std::size_t end) {
      return first_start + (stop_of(items[end - 1]) - items[s].pen) <= layout.text_width;
    };
    std::size_t t = bar_end;
    if (!fits(bar_end)) {
      // At least one piece. Its bar line never comes first on the next line, since it fits
      // wherever its last piece does.
      t = s + 1;
      while (t < bar_end && fits(t + 1)) ++t;
    }
    unit_ends.push_back(t);
    s = t;
  }
  const std::size_t units = unit_ends.size();
  const auto unit_begin = [&](std::size_t u) { return u == 0 ? std::size_t{0} : unit_ends[u - 1]; };
  const auto line_start = [&](std::size_t u) {
    return (u == 0 && has_time ? first_start : later_start) + start_sign_room(items, unit_begin(u));
  };

  // The best breaks: the least sum of the squares of the justified lines' stretches, by
  // dynamic programming over the unit boundaries. The last line counts too, so that the lines
  // come out evenly full; it is a lone unit only when the two last units do not fit on a line.
  constexpr double kNever = std::numeric_limits<double>::infinity();
  const bool pair_fits = units >= 2 && line_stretch(items, unit_begin(units - 2), n,
                                                    line_start(units - 2), layout.text_width) >= 0;
  std::vector<double> best(units + 1, kNever);
  std::vector<std::size_t> from(units + 1, 0);
  best[0] = 0;
  for (std::size_t j = 1; j <= units; ++j) {
    for (std::size_t i = j; i-- > 0;) {
      const double stretch =
          line_stretch(items, unit_begin(i), unit_ends[j - 1], line_start(i), layout.text_width);
      if (stretch < 0 && j - i > 1) break;  // a longer line from further back fits even less
      if (best[i] == kNever || (j == units && i + 1 == units && pair_fits)) continue;
      const double cost = best[i] + stretch * stretch;
      if (cost < best[j]) {
        best[j] = cost;
        from[j] = i;
      }
    }
  }
  std::vector<std::size_t> breaks;  // unit index where each line starts
  if (units == 0) breaks.push_back(0);
  for (std::size_t j = units; j > 0; j = from[j]) breaks.push_back(from[j]);
  std::reverse(breaks.begin(), breaks.end());

  std::vector<System> systems;
  for (std::size_t b = 0; b < breaks.size(); ++b) {
    System system;
    system.first = unit_begin(breaks[b]);
    system.last = b + 1 < breaks.size() ? unit_begin(breaks[b + 1]) : n;
    system.time_signature = systems.empty() && has_time;
    system.start =
        (system.time_signature ? first_start : later_start) + start_sign_room(items, system.first);
    system.first_bar = system.first < n ? bar_of(cut, items[system.first]) : 0;
    systems.push_back(system);
  }

  // Justified: every duration room of a line grows by the same part of itself. The last line
  // grows as the lines above it do on average, a lone line to at most 1.5 times its natural
  // width; neither past the right margin.
  double mean_stretch = 0;
  for (std::size_t k = 0; k + 1 < systems.size(); ++k) {
    mean_stretch += line_stretch(items, systems[k].first, systems[k].last, systems[k].start,
                                 layout.text_width) /
                    double(systems.size() - 1);
  }
  for (System& system : systems) {
    const bool last = &system == &systems.back();
    const std::size_t count = system.last - system.first;
    double content = 0, flex = 0;
    if (count > 0) {
      content = stop_of(items[system.last - 1]) - items[system.first].pen;
      flex = flex_stop_of(items[system.last - 1]) - items[system.first].flex;
    }
    double stretch =
        line_stretch(items, system.first, system.last, system.start, layout.text_width);
    if (last && flex > 0) {
      stretch =
          std::min(stretch, systems.size() > 1 ? mean_stretch : kLoneLineStretch * content / flex);
    }
    system.justified = flex > 0 && stretch > 0;
    system.stretch = system.justified ? stretch : 0;
    system.staff_end = system.start + content + system.stretch * flex;
  }

  // Pages, filled from the top.
  const double bottom = layout.height - layout.margin;
  double y = layout.margin + title_block;
  layout.pages.push_back(Page{{}, 1});
  for (const System& system : systems) {
    if (y + band > bottom && !layout.pages.back().systems.empty()) {
      layout.pages.push_back(Page{{}, layout.pages.back().number + 1});
      y = layout.margin;
    }
    System placed = system;
    placed.top = y - band_top;
    layout.pages.back().systems.push_back(placed);
    y += distance;
  }
  return layout;
}

int paint_pages(Canvas& canvas, const Cut& cut, const PageLayout& layout, const std::string& title,
                const std::string& app_dir, int first, int last) {
  ShiftedCanvas shifted(canvas);
  Painter painter(shifted, app_dir);
  canvas.begin_pass();
  // Where each piece stands, by system, for the words and chords, whose hyphens and extenders
  // reach from one piece to another.
  std::vector<double> piece_x;
  std::vector<std::uint32_t> piece_system;
  if (!cut.marks.empty()) {
    piece_x.assign(cut.pieces.size(), 0);
    piece_system.assign(cut.pieces.size(), 0);
    std::uint32_t n = 0;
    for (const Page& page : layout.pages)
      for (const System& system : page.systems) {
        for (std::size_t i = system.first; i < system.last; ++i) {
          if (layout.items[i].bar_line) continue;
          piece_x[layout.items[i].index] = layout.x_of(system, i);
          piece_system[layout.items[i].index] = n;
        }
        ++n;
      }
  }
  // The item of each piece and bar line, for the endings' brackets.
  ItemsOf where;
  if (!cut.endings.empty()) {
    where.piece.assign(cut.pieces.size(), 0);
    where.bar_line.assign(cut.bar_lines.size() + 1, 0);
    for (std::size_t i = 0; i < layout.items.size(); ++i)
      (layout.items[i].bar_line ? where.bar_line : where.piece)[layout.items[i].index] = i;
  }
  const std::vector<BeamPart> beams = beam_parts(cut);
  std::size_t mark = 0;
  std::uint32_t system_number = 0;
  // The piece drawn last, where it was drawn: a tie from it may cross into the next system.
  std::optional<Piece> previous;
  Stem previous_stem = Stem::none;  // as drawn: a tie bends away from the stems at its ends
  int painted = 0;
  for (std::size_t p = 0; p < layout.pages.size(); ++p) {
    const Page& page = layout.pages[p];
    if (page.number < first || (last > 0 && page.number > last)) {
      // Not painted, but a tie from its last piece goes on on the next page.
      const System* at = nullptr;
      std::size_t item = 0;
      for (const System& system : page.systems)
        for (std::size_t i = system.first; i < system.last; ++i)
          if (!layout.items[i].bar_line) {
            previous = cut.pieces[layout.items[i].index];
            at = &system;
            item = i;
          }
      if (at != nullptr && previous->tie_next)
        previous_stem = stem_on(layout, *at, cut, beams, item);
      system_number += static_cast<std::uint32_t>(page.systems.size());
      continue;
    }
    ++painted;
    canvas.begin_page(layout.width, layout.height);
    // The title centred and the author right-aligned, each in as many lines as it needs.
    double line = layout.margin;
    if (page.number == 1 && !title.empty()) {
      line += kTitleSize;
      for (const std::string& part : wrapped_lines(title, kTitleSize, layout.text_width)) {
        canvas.text(part, layout.width / 2, line, kTitleSize, TextAlign::centre);
        line += kTitleLeading;
      }
      line += kAuthorLine - kTitleLeading;
    } else {
      line += kAuthorSize;
    }
    if (page.number == 1 && !layout.author.empty()) {
      for (const std::string& part : wrapped_lines(layout.author, kAuthorSize, layout.text_width)) {
        canvas.text(part, layout.width - layout.margin, line, kAuthorSize, TextAlign::right);
        line += kAuthorLeading;
      }
    }
    if (page.number > 1) {
      canvas.text(std::to_string(page.number), layout.width / 2,
                  layout.height - layout.margin / 2 + kPageNumberSize / 3, kPageNumberSize,
                  TextAlign::centre);
    }
    for (std::size_t s = 0; s < page.systems.size(); ++s) {
      const System& system = page.systems[s];
      shifted.shift(layout.margin, system.top);
      painter.paint_clef();
      painter.paint_key_signature(cut.tonina);
      if (system.time_signature)
        painter.paint_time_signature(cut.time.beats, cut.time.unit,
                                     key_signature_width(cut.tonina));
      if (system.first > 0 && system.first < system.last) {
        shifted.text(std::to_string(bar_number(cut, system.first_bar)), kClefX, kBarNumberY,
                     kBarNumberSize, TextAlign::left);
      }
      const std::vector<SystemBeam> system_beams = beams_of(layout, system, cut, beams);
      std::size_t beam = 0;
      bool first_piece = true;
      // A repeat that begins where the line does: its sign after the clef.
      if (start_sign_room(layout.items, system.first) > 0 && system.first < system.last) {
        painter.repeat_sign(system.start - repeat_sign_offset(kRepeatStart), kRepeatStart);
      }
      for (std::size_t i = system.first; i < system.last; ++i) {
        const LineItem& item = layout.items[i];
        const auto x = static_cast<std::int32_t>(std::lround(layout.x_of(system, i)));
        // Where a line ends at a sign, its start part goes to the next line.
        const std::uint8_t marks =
            i + 1 == system.last && item.bar_line ? item.repeat & kRepeatEnd : item.repeat;
        if (item.final_bar && (marks & kRepeatEnd) == 0) {
          final_bar_line(shifted, x);
          continue;
        }
        if (item.bar_line) {
          if (marks != 0)
            painter.repeat_sign(x, marks);
          else
            painter.taktova_cara(x);
          continue;
        }
        if (marks != 0 && !(first_piece && start_sign_room(layout.items, i) > 0))
          painter.repeat_sign(x - repeat_sign_offset(marks), marks);
        Piece piece = cut.pieces[item.index];
        piece.pen = x;
        // A whole rest alone in its bar stands in the bar's middle, as engravers set it.
        if (!piece.note && piece.value == 8 && !piece.dotted && i + 1 < system.last &&
            layout.items[i + 1].bar_line && (i == system.first || layout.items[i - 1].bar_line)) {
          const double left = i > system.first ? layout.x_of(system, i - 1) : x - kPageBarRoom;
          const double right = layout.x_of(system, i + 1);
          piece.pen = static_cast<std::int32_t>(std::lround((left + right - kRestInk) / 2));
        }
        Stem stem = own_stem(piece);
        while (beam < system_beams.size() && system_beams[beam].items.back() < i) ++beam;
        if (beam < system_beams.size() && system_beams[beam].items.front() <= i) {
          const SystemBeam& b = system_beams[beam];
          const std::size_t k = i - b.items.front();
          painter.paint_beamed_note(piece, b.shape.up, b.shape.stem_end[k]);
          if (i == b.items.back()) paint_beam(shifted, b.shape);
          stem = b.shape.up ? Stem::up : Stem::down;
        } else {
          painter.paint_piece(piece);
        }
        if (previous && previous->tie_next) {
          const bool over = tie_over(piece.shown, previous_stem, stem);
          if (first_piece) {
            painter.kresli_oblouk(system.start - kBrokenTieLead, Painter::tie_end(piece),
                                  piece.shown, over);
          } else {
            painter.tie(*previous, piece, over);
          }
        }
        previous = piece;
        previous_stem = stem;
        first_piece = false;
      }
      // A tie that goes on in the next system: its first part ends with this line, bent as the
      // whole tie is, by the stems at both its ends.
      if (previous && previous->tie_next && !first_piece && system.last < layout.items.size()) {
        const System* next = s + 1 < page.systems.size() ? &page.systems[s + 1]
                             : p + 1 < layout.pages.size() && !layout.pages[p + 1].systems.empty()
                                 ? &layout.pages[p + 1].systems.front()
                                 : nullptr;
        Stem next_stem = Stem::none;
        if (next != nullptr) {
          for (std::size_t i = next->first; i < next->last; ++i) {
            if (layout.items[i].bar_line) continue;
            next_stem = stem_on(layout, *next, cut, beams, i);
            break;
          }
        }
        painter.kresli_oblouk(Painter::tie_start(*previous), system.staff_end - kBrokenTieGap,
                              previous->shown, tie_over(previous->shown, previous_stem, next_stem));
      }
      for (const Ending& e : cut.endings)
        paint_ending(painter, cut, layout, system, e, where, system_beams);
      painter.paint_staff(system.staff_end);
      if (!cut.marks.empty()) {
        while (mark < cut.marks.size() && piece_system[cut.marks[mark].piece] < system_number)
          ++mark;
        std::size_t end = mark;
        while (end < cut.marks.size() && piece_system[cut.marks[end].piece] == system_number) ++end;
        paint_song_marks(
            shifted, cut, mark, end,
            [&](std::uint32_t piece) -> std::optional<double> {
              if (piece_system[piece] != system_number) return std::nullopt;
              return piece_x[piece];
            },
            system.staff_end);
        mark = end;
      }
      ++system_number;
    }
  }
  return painted;
}

PageSetup song_setup(const Score& score, PageSetup setup) {
  if (!score.nazev.empty()) setup.title = score.nazev;
  if (!score.autor.empty()) setup.author = score.autor;
  return setup;
}

int draw_pages(Canvas& canvas, const Score& score, const PageSetup& setup,
               const std::string& app_dir) {
  const Cut cut = cut_into_bars(score);
  const PageSetup song = song_setup(score, setup);
  const PageLayout layout = lay_out_pages(cut, song);
  return paint_pages(canvas, cut, layout, song.title, app_dir, song.first_page, song.last_page);
}

}  // namespace ruvy
