#include "render/pages.h"

#include "render/beams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>

#include "render/beams.h"
#include "render/painter.h"
#include "render/pieces.h"
#include "render/recording_canvas.h"
#include "tests/melody.h"

namespace ruvy {
namespace {

using testing::note;
using testing::rest;
using testing::score_of;

// A melody of every kind of piece: sharps, dots, rests, ledger lines, notes over bar lines.
Score mixed(int repeats, std::int16_t takt = 4) {
  std::vector<Element> elements;
  for (int i = 0; i < repeats; ++i) {
    for (const Element& e : {note(2, 4), note(1, 9), note(1, 0), note(3, 26), rest(1), note(4, 13),
                             rest(3), note(6, 18), note(2, 21)}) {
      elements.push_back(e);
    }
  }
  return score_of(takt, std::move(elements));
}

// What one system drew, read back from the recorded calls.
struct DrawnItem {
  bool bar_line = false;
  double x = 0;      // a bar line: where its (first) line stands
  int lines = 1;     // strokes drawn for it: the final bar line is a thin line and a thick block
  double right = 0;  // a bar line: x of its last line, or the right edge of its block
  double thin = 0;   // a bar line: x of its first line
};
struct DrawnSystem {
  double clef_x = 0, clef_y = 0;
  bool time_signature = false;
  std::vector<DrawnItem> items;  // note and rest images and bar lines, in drawing order
  std::vector<rec::Text> bar_numbers;
  std::vector<rec::Arc> arcs;
  int staff_lines = 0;
  double staff_from = 0, staff_to = 0, staff_top = 0;
};
struct DrawnPage {
  double width = 0, height = 0;
  std::vector<rec::Text> texts;
  std::vector<DrawnSystem> systems;
};

std::vector<DrawnPage> read_pages(std::span<const DrawCall> calls) {
  std::vector<DrawnPage> pages;
  for (const DrawCall& call : calls) {
    if (const auto* page = std::get_if<rec::Page>(&call)) {
      pages.push_back({page->width, page->height, {}, {}});
      continue;
    }
    if (std::holds_alternative<rec::Clear>(call)) continue;
    EXPECT_FALSE(pages.empty()) << "drawn before the first page: " << describe(call);
    if (pages.empty()) continue;
    DrawnPage& page = pages.back();
    if (const auto* text = std::get_if<rec::Text>(&call)) {
      if (text->size == kBarNumberSize && !page.systems.empty()) {
        page.systems.back().bar_numbers.push_back(*text);
      } else {
        page.texts.push_back(*text);
      }
      continue;
    }
    if (const auto* picture = std::get_if<rec::Picture>(&call)) {
      if (picture->path.ends_with("klic.bmp")) {
        page.systems.push_back({picture->x, picture->y, false, {}, {}, {}, 0, 0, 0, 0});
        continue;
      }
      EXPECT_FALSE(page.systems.empty()) << "drawn before a clef: " << describe(call);
      if (page.systems.empty()) continue;
      if (picture->path.find("/takty/") != std::string_view::npos) {
        page.systems.back().time_signature = true;
      } else {
        page.systems.back().items.push_back({false, picture->x});
      }
      continue;
    }
    if (page.systems.empty()) continue;
    DrawnSystem& system = page.systems.back();
    if (const auto* line = std::get_if<rec::Line>(&call)) {
      if (line->x1 == line->x2 && std::abs(line->y2 - line->y1 - 350) < 1e-6) {
        // The lines of the final bar line stand closer together than any two bar lines.
        if (!system.items.empty() && system.items.back().bar_line &&
            line->x1 - system.items.back().right < 100) {
          ++system.items.back().lines;
          system.items.back().right = line->x1;
          system.items.back().x = line->x1 + kPageLineWidth / 2;  // where it stands
        } else {
          system.items.push_back({true, line->x1, 1, line->x1, line->x1});
        }
      } else if (line->y1 == line->y2 && line->x2 - line->x1 > 300) {
        if (system.staff_lines++ == 0) system.staff_top = line->y1;
        system.staff_from = line->x1;
        system.staff_to = line->x2;
      }
    } else if (const auto* arc = std::get_if<rec::Arc>(&call)) {
      system.arcs.push_back(*arc);
    } else if (const auto* polygon = std::get_if<rec::Polygon>(&call)) {
      // A block as tall as a bar line just after one: the final bar line's thick stroke.
      double left = 1e18, right = -1e18, top = 1e18, bottom = -1e18;
      for (const Point& p : polygon->points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
      }
      if (bottom - top >= 350 && !system.items.empty() && system.items.back().bar_line &&
          left - system.items.back().right < 100) {
        ++system.items.back().lines;
        system.items.back().right = right;
        system.items.back().x = right;
      }
    }
  }
  return pages;
}

std::vector<DrawnSystem> all_systems(const std::vector<DrawnPage>& pages) {
  std::vector<DrawnSystem> out;
  for (const DrawnPage& page : pages)
    out.insert(out.end(), page.systems.begin(), page.systems.end());
  return out;
}

// A page as text: its texts, and per system the clef, the items' places, the ties' ends.
std::string describe_page(const DrawnPage& page) {
  std::string out;
  for (const rec::Text& text : page.texts) out += "text " + text.text + "\n";
  for (const DrawnSystem& system : page.systems) {
    out += "system " + std::to_string(system.clef_y) + (system.time_signature ? " time" : "");
    for (const DrawnItem& item : system.items)
      out += (item.bar_line ? " |" : " ") + std::to_string(item.x);
    for (const rec::Arc& arc : system.arcs) {
      const ArcEnds ends = arc_ends(arc);
      out += " tie " + std::to_string(ends.x1) + "-" + std::to_string(ends.x2);
    }
    out += "\n";
  }
  return out;
}

struct Pages : ::testing::Test {
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  PageSetup setup;
  std::vector<DrawnPage> pages;
  PageLayout layout;

  void draw(const Score& score) {
    const int count = draw_pages(canvas, score, setup, "/app");
    pages = read_pages(canvas.drawn());
    ASSERT_EQ(count, static_cast<int>(pages.size()));
    layout = lay_out_pages(cut_into_bars(score), setup);
  }
  double right_margin() const { return layout.margin + layout.text_width; }
};

TEST_F(Pages, LinesBreakOnlyAtBarLinesAndAllButTheLastAreJustified) {
  const Score score = mixed(12);
  draw(score);
  const Cut cut = cut_into_bars(score);
  const std::vector<DrawnSystem> systems = all_systems(pages);
  ASSERT_GE(systems.size(), 3u);

  // The pieces and bar lines in the cut's order.
  std::vector<bool> natural;
  std::size_t line = 0;
  for (const Piece& piece : cut.pieces) {
    for (; line < piece.bar; ++line) natural.push_back(true);
    natural.push_back(false);
  }
  for (; line < cut.bar_lines.size(); ++line) natural.push_back(true);
  // This melody ends inside a bar: the final bar line follows its last piece.
  ASSERT_FALSE(natural.back());
  natural.push_back(true);
  ASSERT_EQ(layout.items.size(), natural.size());

  std::size_t next = 0;
  for (std::size_t s = 0; s < systems.size(); ++s) {
    SCOPED_TRACE("system " + std::to_string(s));
    const DrawnSystem& system = systems[s];
    const bool last = s + 1 == systems.size();
    ASSERT_GE(system.items.size(), 2u);
    ASSERT_LE(next + system.items.size(), natural.size());
    // Nothing is lost or reordered, and a line starts with a bar's first piece.
    for (std::size_t i = 0; i < system.items.size(); ++i) {
      EXPECT_EQ(system.items[i].bar_line, natural[next + i]) << i;
    }
    EXPECT_FALSE(system.items.front().bar_line);
    if (next > 0) {
      EXPECT_TRUE(natural[next - 1]);
    }
    if (!last) {
      EXPECT_TRUE(system.items.back().bar_line);
    }

    // Every duration room grows by the same part of itself; the room after a bar line, which
    // has no duration, stays.
    std::vector<double> growth;
    for (std::size_t i = 1; i < system.items.size(); ++i) {
      const LineItem& a = layout.items[next + i - 1];
      const LineItem& b = layout.items[next + i];
      const double drawn = system.items[i].x - system.items[i - 1].x;
      const double flex = b.flex - a.flex;
      if (flex == 0) {
        EXPECT_NEAR(drawn, b.pen - a.pen, 1.0) << i;
      } else {
        growth.push_back((drawn - (b.pen - a.pen)) / flex);
      }
    }
    ASSERT_FALSE(growth.empty());
    // Positions are whole twips, so each gap may be one off.
    const double mean = growth.front();
    for (double g : growth) EXPECT_NEAR(g, mean, 2.0 / kEighthRoom);
    if (last) {
      // The last line grows no more than the lines above it, and ends with the final bar line.
      EXPECT_GE(mean, -1e-9);
      EXPECT_LE(system.staff_to, right_margin() + 1e-9);
      EXPECT_EQ(system.items.back().lines, 2);
      EXPECT_NEAR(system.items.back().right, system.staff_to, 1.0);
    } else {
      EXPECT_EQ(system.items.back().lines, 1);
      EXPECT_GT(mean, 0);
      EXPECT_NEAR(system.items.back().x, right_margin(), 1.0);
      EXPECT_NEAR(system.staff_to, right_margin(), 1.0);
    }
    EXPECT_EQ(system.staff_lines, 5);
    EXPECT_NEAR(system.staff_from, layout.margin, 1e-9);
    next += system.items.size();
  }
  EXPECT_EQ(next, natural.size());
}

// The breaks of a layout as the index of the first item of every line but the first.
std::vector<std::size_t> breaks_of(const PageLayout& layout) {
  std::vector<std::size_t> out;
  for (const Page& page : layout.pages)
    for (const System& system : page.systems)
      if (system.first > 0) out.push_back(system.first);
  return out;
}

// The sum of the squares of the lines' stretches for lines starting at `starts`.
double cost_of(const PageLayout& layout, const std::vector<std::size_t>& starts, bool has_time) {
  double cost = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t last = k + 1 < starts.size() ? starts[k + 1] : layout.items.size();
    const double start = k == 0 && has_time ? kFirstPen : kClefOnlyPen;
    const double stretch = line_stretch(layout.items, starts[k], last, start, layout.text_width);
    if (stretch < 0) return std::numeric_limits<double>::infinity();
    cost += stretch * stretch;
  }
  return cost;
}

TEST_F(Pages, LineBreaksAreTheLeastCostOfEveryWayToBreakAtBarLines) {
  // Short melodies of uneven bars, a few bars to a line.
  struct Case {
    int repeats;
    std::int16_t takt;
  };
  for (const Case c : {Case{3, 4}, Case{4, 3}, Case{5, 4}, Case{6, 5}, Case{3, 2}, Case{6, 4}}) {
    SCOPED_TRACE(std::to_string(c.repeats) + " in " + std::to_string(c.takt));
    const Score score = mixed(c.repeats, c.takt);
    layout = lay_out_pages(cut_into_bars(score), setup);
    const bool has_time = has_time_signature(score.takt, 4);
    std::vector<std::size_t> bar_starts;  // where a line may start: after a bar line
    for (std::size_t i = 0; i + 1 < layout.items.size(); ++i)
      if (layout.items[i].bar_line) bar_starts.push_back(i + 1);
    ASSERT_LE(bar_starts.size(), 20u);
    ASSERT_GE(bar_starts.size(), 6u);

    double least = std::numeric_limits<double>::infinity();
    for (std::uint32_t mask = 0; mask < (1u << bar_starts.size()); ++mask) {
      std::vector<std::size_t> starts{0};
      for (std::size_t b = 0; b < bar_starts.size(); ++b)
        if (mask & (1u << b)) starts.push_back(bar_starts[b]);
      // A lone last bar only when the last two do not fit on a line.
      if (starts.size() > 1 && starts.back() == bar_starts.back() &&
          line_stretch(layout.items, bar_starts[bar_starts.size() - 2], layout.items.size(),
                       kClefOnlyPen, layout.text_width) >= 0)
        continue;
      least = std::min(least, cost_of(layout, starts, has_time));
    }
    std::vector<std::size_t> chosen{0};
    for (std::size_t b : breaks_of(layout)) chosen.push_back(b);
    ASSERT_GE(chosen.size(), 2u) << "a case of one line proves nothing here";
    EXPECT_NEAR(cost_of(layout, chosen, has_time), least, 1e-9);
  }
}

TEST_F(Pages, LinesAreEvenlyFullAndTheLastIsNoLoneBar) {
  // Eight equal bars where seven fit on a line: four and four, not seven and one.
  std::vector<Element> elements;
  for (int i = 0; i < 8 * 4; ++i) elements.push_back(note(2, 4 + i % 8));
  Score score = score_of(4, elements);
  layout = lay_out_pages(cut_into_bars(score), setup);
  const double bar = double(layout.items[4].pen - layout.items[0].pen);
  const double per_line = (layout.text_width - kClefOnlyPen) / bar;
  ASSERT_GT(per_line, 4);
  ASSERT_LT(per_line, 8);
  ASSERT_EQ(layout.pages.size(), 1u);
  const std::vector<System>& systems = layout.pages[0].systems;
  ASSERT_EQ(systems.size(), 2u);
  EXPECT_EQ(systems[1].first, 4u * 5);  // four bars of four notes and a line each
  EXPECT_EQ(systems[1].first_bar, 4u);
}

TEST_F(Pages, ALoneLineGrowsByHalfItsWidthAtMost) {
  int capped = 0, filled = 0;
  for (const int notes : {4, 8, 20}) {
    SCOPED_TRACE(notes);
    std::vector<Element> elements(static_cast<std::size_t>(notes), note(2, 9));
    layout = lay_out_pages(cut_into_bars(score_of(4, elements)), setup);
    ASSERT_EQ(layout.pages[0].systems.size(), 1u);
    const System& system = layout.pages[0].systems[0];
    const double natural = double(layout.items.back().pen - layout.items.front().pen);
    const double room = layout.text_width - system.start;
    EXPECT_NEAR(system.staff_end - system.start, std::min(1.5 * natural, room), 1e-6);
    (1.5 * natural < room ? capped : filled) += 1;
  }
  EXPECT_GT(capped, 0);
  EXPECT_GT(filled, 0);
}

TEST_F(Pages, RoomGrowsWithDurationBySquareRootOfTwoPerDoubling) {
  // Bars of a whole, a half, a quarter, two eighths and a dotted quarter with an eighth, on a
  // pitch without a sign or ledger line, over several justified lines.
  std::vector<Element> elements;
  for (int i = 0; i < 30; ++i) {
    for (const float d : {8.f, 4.f, 2.f, 1.f, 1.f, 3.f, 1.f}) elements.push_back(note(d, 8));
  }
  const Score score = score_of(4, elements);
  const Cut cut = cut_into_bars(score);
  for (const Piece& piece : cut.pieces) ASSERT_EQ(piece.accidental, Accidental::none);
  draw(score);
  const std::vector<DrawnSystem> systems = all_systems(pages);
  ASSERT_GE(systems.size(), 3u);
  // The drawn distance from each piece to the next in its bar, over an eighth's.
  struct Ratio {
    int eighths;
    double want;
  };
  const double dotted = std::numbers::sqrt2 * (1 + (std::numbers::sqrt2 - 1) / 2);
  const std::vector<BeamPart> parts = beam_parts(cut);
  for (std::size_t s = 0; s < systems.size(); ++s) {
    SCOPED_TRACE("system " + std::to_string(s));
    const std::vector<DrawnItem>& items = systems[s].items;
    std::vector<std::pair<int, double>> gaps;  // a piece's eighths, its room as drawn
    std::size_t piece = 0;
    for (std::size_t i = 0; i < s; ++i)
      for (const DrawnItem& item : systems[i].items) piece += !item.bar_line;
    double eighth = 0;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
      if (items[i].bar_line) continue;
      const bool flagged = parts[piece] == BeamPart::none;
      const Piece& p = cut.pieces[piece++];
      if (items[i + 1].bar_line) continue;
      // A lone eighth's flag takes room of its own; beamed ones have none.
      if (p.eighths() == 1 && flagged) continue;
      gaps.emplace_back(p.eighths(), items[i + 1].x - items[i].x);
      if (p.eighths() == 1) eighth = items[i + 1].x - items[i].x;
    }
    ASSERT_GT(eighth, 0);
    for (const auto& [eighths, gap] : gaps) {
      const double want = eighths == 3 ? dotted : std::sqrt(double(eighths));
      // The dot takes room of its own besides its duration's.
      const double room = eighths == 3 ? gap - kDotRoom : gap;
      // Whole twips: each of the two distances may be one off.
      EXPECT_NEAR(room, want * eighth, 1 + want) << eighths;
    }
  }
  // A rest has the room of a note of its value.
  const Cut rests = cut_into_bars(score_of(4, {rest(2), note(2, 8), note(2, 8), rest(2)}));
  const PageLayout rest_layout = lay_out_pages(rests, setup);
  EXPECT_NEAR(rest_layout.items[1].pen - rest_layout.items[0].pen,
              rest_layout.items[2].pen - rest_layout.items[1].pen, 1e-9);
  EXPECT_NEAR(rest_layout.items[4].pen - rest_layout.items[3].pen,
              rest_layout.items[2].pen - rest_layout.items[1].pen, 1e-9);
}

TEST_F(Pages, NoRoomIsNarrowerThanItsGlyph) {
  // Beamed eighths with a sign, an eighth rest and an eighth alone with its flag: rooms wider
  // than their duration.
  const Cut cut = cut_into_bars(score_of(4, {note(1, 11), note(1, 11), rest(1), note(1, 8)}));
  layout = lay_out_pages(cut, setup);
  ASSERT_GE(layout.items.size(), 4u);
  EXPECT_GE(layout.items[0].end - layout.items[0].pen, kSharpWidth + kNoteInk + kMinGap - 1e-9);
  EXPECT_GE(layout.items[2].end - layout.items[2].pen, kRestInk + kMinGap - 1e-9);
  EXPECT_NEAR(layout.items[3].end - layout.items[3].pen, kFlagInk + kMinGap, 1e-9);
}

TEST_F(Pages, BarNumbersStartEverySystemButTheFirst) {
  draw(mixed(40));
  const std::vector<DrawnSystem> systems = all_systems(pages);
  ASSERT_GE(systems.size(), 4u);
  std::size_t s = 0;
  for (const Page& page : layout.pages) {
    for (const System& system : page.systems) {
      SCOPED_TRACE("system " + std::to_string(s));
      const DrawnSystem& drawn = systems[s++];
      if (s == 1) {
        EXPECT_TRUE(drawn.bar_numbers.empty());
        continue;
      }
      ASSERT_EQ(drawn.bar_numbers.size(), 1u);
      const rec::Text& number = drawn.bar_numbers[0];
      EXPECT_EQ(number.text, std::to_string(system.first_bar + 1));
      // Small, at the clef, above the staff and the clef.
      EXPECT_LT(number.size, kTitleSize / 2);
      EXPECT_NEAR(number.x, layout.margin + kClefX, 1e-9);
      EXPECT_LT(number.y, drawn.clef_y);
      EXPECT_GT(number.y, drawn.staff_top - kSystemDistance + kSystemBottom - 590);
    }
  }
  // The numbers count the bars: each system's first bar follows the bars before it.
  const Cut cut = cut_into_bars(mixed(40));
  std::uint32_t lines_before = 0;
  for (const Page& page : layout.pages)
    for (const System& system : page.systems) {
      EXPECT_EQ(system.first_bar, lines_before);
      for (std::size_t i = system.first; i < system.last; ++i)
        lines_before += layout.items[i].bar_line && !layout.items[i].final_bar;
    }
}

TEST_F(Pages, AnUpbeatIsBarNoughtSoTheFirstFullBarIsOne) {
  // 2/4 quarters after an upbeat of an eighth, a quarter, or a whole bar (no upbeat).
  for (const std::int16_t upbeat : {1, 2, 4}) {
    SCOPED_TRACE(upbeat);
    Score score = score_of(2, std::vector<Element>(160, note(2, 8)));
    if (upbeat < 4) score.elements.insert(score.elements.begin(), note(upbeat, 8));
    score.predtakt = upbeat;
    canvas.clear();
    draw(score);
    const std::vector<DrawnSystem> systems = all_systems(pages);
    ASSERT_GE(systems.size(), 3u);
    // Bar lines drawn before each system: every one of them ends a full bar but the upbeat's.
    std::size_t lines = 0;
    for (std::size_t s = 0; s < systems.size(); ++s) {
      if (s > 0) {
        ASSERT_EQ(systems[s].bar_numbers.size(), 1u);
        const std::size_t full_bars = upbeat < 4 ? lines - 1 : lines;
        EXPECT_EQ(systems[s].bar_numbers[0].text, std::to_string(full_bars + 1)) << s;
      }
      for (const DrawnItem& item : systems[s].items) lines += item.bar_line ? 1 : 0;
    }
  }
}

TEST_F(Pages, AWholeRestAloneInItsBarStandsInTheBarsMiddle) {
  // Quarters, a bar's whole rest, quarters; and a whole rest with a quarter after it in 5/4,
  // which stays where its room begins.
  draw(score_of(4,
                {note(2), note(2), note(2), note(2), rest(8), note(2), note(2), note(2), note(2)}));
  const std::vector<DrawnSystem> systems = all_systems(pages);
  ASSERT_EQ(systems.size(), 1u);
  const std::vector<DrawnItem>& items = systems[0].items;
  ASSERT_GE(items.size(), 11u);
  ASSERT_TRUE(items[4].bar_line && items[6].bar_line && !items[5].bar_line);
  EXPECT_NEAR(items[5].x + kRestInk / 2, (items[4].x + items[6].x) / 2, 1);

  canvas.clear();
  draw(score_of(5, {rest(8), note(2), note(2)}));
  const std::vector<DrawnSystem> five = all_systems(pages);
  ASSERT_FALSE(five.empty());
  ASSERT_FALSE(five[0].items.empty());
  EXPECT_NEAR(five[0].items[0].x, layout.margin + layout.x_of(layout.pages[0].systems[0], 0), 1);
}

TEST_F(Pages, TheFinalBarLineEndsCompleteAndIncompleteBars) {
  for (const int notes : {8, 9, 1}) {
    SCOPED_TRACE(notes);
    canvas.clear();
    draw(score_of(4, std::vector<Element>(static_cast<std::size_t>(notes), note(2, 9))));
    const std::vector<DrawnSystem> systems = all_systems(pages);
    ASSERT_EQ(systems.size(), 1u);
    const std::vector<DrawnItem>& items = systems[0].items;
    std::size_t bar_lines = 0, finals = 0;
    for (const DrawnItem& item : items) {
      bar_lines += item.bar_line;
      finals += item.lines > 1;
    }
    EXPECT_EQ(bar_lines, std::size_t(notes + 3) / 4);  // the final one in place of the last
    EXPECT_EQ(finals, 1u);
    ASSERT_TRUE(items.back().bar_line);
    EXPECT_EQ(items.back().lines, 2);
    // Thin, a gap, then thick, whose right edge ends the staff.
    EXPECT_NEAR(items.back().right, systems[0].staff_to, 1.0);
    EXPECT_NEAR(items.back().right - items.back().thin,
                kFinalThick + kFinalGap + kPageLineWidth / 2, 1.0);
  }
}

TEST_F(Pages, EverySystemStartsWithTheClefOnlyTheFirstWithTheTimeSignature) {
  struct Case {
    std::int16_t takt;
    bool time_signature;
  };
  for (const Case c :
       {Case{3, true}, Case{4, true}, Case{5, true}, Case{7, true}, Case{33, false}}) {
    SCOPED_TRACE("takt " + std::to_string(c.takt));
    canvas.clear();
    draw(mixed(10, c.takt));
    const std::vector<DrawnSystem> systems = all_systems(pages);
    ASSERT_GE(systems.size(), 3u);
    for (std::size_t s = 0; s < systems.size(); ++s) {
      EXPECT_NEAR(systems[s].clef_x, layout.margin + 30, 1e-9);
      EXPECT_EQ(systems[s].time_signature, s == 0 && c.time_signature) << s;
      // The first piece stands after the clef, and after the time signature when there is one.
      const double first = s == 0 && c.time_signature ? kFirstPen : kClefOnlyPen;
      EXPECT_NEAR(systems[s].items.front().x, layout.margin + first, 1e-9) << s;
      // The staff and the clef stay where the painter puts them, relative to each other.
      EXPECT_NEAR(systems[s].staff_top - systems[s].clef_y, 590 - 400, 1e-9);
    }
  }
}

TEST_F(Pages, TieOverALineBreakEndsTheLineAndStartsTheNext) {
  // Every half note after the first quarter crosses a bar line, so every line break cuts a tie.
  std::vector<Element> elements{note(2, 4)};
  for (int i = 0; i < 60; ++i) elements.push_back(note(4, i % 2 ? 18 : 6));
  draw(score_of(4, elements));
  const std::vector<DrawnSystem> systems = all_systems(pages);
  ASSERT_GE(systems.size(), 3u);
  for (std::size_t s = 0; s < systems.size(); ++s) {
    SCOPED_TRACE("system " + std::to_string(s));
    const DrawnSystem& system = systems[s];
    ASSERT_FALSE(system.arcs.empty());
    const ArcEnds first = arc_ends(system.arcs.front());
    const ArcEnds last = arc_ends(system.arcs.back());
    if (s > 0) {
      // From just after the clef to just before the first head.
      EXPECT_NEAR(first.x1, layout.margin + kClefOnlyPen - kBrokenTieLead, 1.0);
      EXPECT_LT(first.x2, system.items.front().x);
    } else {
      EXPECT_GT(first.x1, system.items.front().x);
    }
    if (s + 1 < systems.size()) {
      EXPECT_NEAR(last.x2, right_margin() - kBrokenTieGap, 1.0);
      EXPECT_GT(last.x1, system.items[system.items.size() - 2].x);
    }
    // One tie for every bar line inside the line, plus the broken ones at its ends.
    std::size_t inner = 0;
    for (std::size_t i = 0; i + 1 < system.items.size(); ++i) inner += system.items[i].bar_line;
    EXPECT_EQ(system.arcs.size(), inner + (s > 0) + (s + 1 < systems.size())) << s;
  }
}

TEST_F(Pages, ABarWiderThanALineBreaksBetweenPieces) {
  // One bar of 60 quarter beats: 120 eighths, far wider than a line.
  draw(score_of(60, std::vector<Element>(120, note(1, 11))));
  const std::vector<DrawnSystem> systems = all_systems(pages);
  std::vector<System> all_laid;
  for (const Page& page : layout.pages)
    all_laid.insert(all_laid.end(), page.systems.begin(), page.systems.end());
  ASSERT_EQ(all_laid.size(), systems.size());
  ASSERT_GE(systems.size(), 4u);
  std::size_t pieces = 0;
  for (std::size_t s = 0; s < systems.size(); ++s) {
    const DrawnSystem& system = systems[s];
    const bool last = s + 1 == systems.size();
    for (std::size_t i = 0; i + 1 < system.items.size(); ++i) {
      EXPECT_FALSE(system.items[i].bar_line) << s << " " << i;
    }
    EXPECT_EQ(system.items.back().bar_line, last);
    pieces += system.items.size() - (last ? 1 : 0);
    if (!last) {
      // Justified: the room after the last eighth ends on the right margin.
      const System& laid = all_laid[s];
      const LineItem& item = layout.items[laid.last - 1];
      EXPECT_NEAR(system.items.back().x + (item.end - item.pen) +
                      (item.flex_end - item.flex) * laid.stretch,
                  right_margin(), 1.0)
          << s;
    }
  }
  EXPECT_EQ(pieces, 120u);
  EXPECT_NEAR(systems.back().items.back().x, systems.back().staff_to, 1.0);
}

TEST_F(Pages, TitleOnTheFirstPageNumbersFromTheSecond) {
  setup.title = "Ach synku";
  draw(mixed(60));
  ASSERT_GE(pages.size(), 3u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    ASSERT_EQ(pages[p].texts.size(), 1u);
    const rec::Text& text = pages[p].texts.front();
    EXPECT_EQ(text.align, TextAlign::centre);
    EXPECT_NEAR(text.x, pages[p].width / 2, 1e-9);
    if (p == 0) {
      EXPECT_EQ(text.text, "Ach synku");
      EXPECT_LT(text.y, pages[p].systems.front().staff_top);
      EXPECT_GE(text.y - text.size, layout.margin - 1e-9);
    } else {
      EXPECT_EQ(text.text, std::to_string(p + 1));
      EXPECT_GT(text.y, pages[p].height - layout.margin);  // in the bottom margin
      EXPECT_LT(text.y, pages[p].height);
    }
  }
}

TEST_F(Pages, ARangeOfPagesIsThoseSamePagesOfTheWhole) {
  // Ties over every line break, so a tie reaches into each page from the one before.
  std::vector<Element> elements{note(2, 4)};
  for (int i = 0; i < 700; ++i) elements.push_back(note(4, i % 2 ? 18 : 6));
  const Score score = score_of(4, elements);
  setup.title = "Píseň";
  draw(score);
  const std::vector<DrawnPage> whole = pages;
  ASSERT_GE(whole.size(), 4u);
  const auto drawn_of = [&](const std::vector<DrawnPage>& of, std::size_t p) {
    return describe_page(of[p]);
  };
  for (const auto& [first, last, want] : {std::tuple{2, 3, 2},
                                          {3, 0, int(whole.size()) - 2},
                                          {1, 1, 1},
                                          {int(whole.size()), 99, 1}}) {
    SCOPED_TRACE(std::to_string(first) + "-" + std::to_string(last));
    RecordingCanvas part(RecordingCanvas::Images::skip);
    PageSetup range = setup;
    range.first_page = first;
    range.last_page = last;
    EXPECT_EQ(draw_pages(part, score, range, "/app"), want);
    const std::vector<DrawnPage> got = read_pages(part.drawn());
    ASSERT_EQ(got.size(), static_cast<std::size_t>(want));
    for (int i = 0; i < want; ++i)
      EXPECT_EQ(drawn_of(got, i), drawn_of(whole, first - 1 + i)) << "page " << first + i;
  }
  // A range past the end paints nothing.
  RecordingCanvas none(RecordingCanvas::Images::skip);
  PageSetup past = setup;
  past.first_page = static_cast<int>(whole.size()) + 1;
  EXPECT_EQ(draw_pages(none, score, past, "/app"), 0);
  EXPECT_TRUE(read_pages(none.drawn()).empty());
}

TEST_F(Pages, SystemsStayInsideTheMarginsAndFillEachPage) {
  const Score score = mixed(60);
  for (const bool titled : {false, true}) {
    SCOPED_TRACE(titled ? "with a title" : "without a title");
    setup.title = titled ? "Tanec" : "";
    canvas.clear();
    draw(score);
    ASSERT_GE(layout.pages.size(), 3u);
    for (std::size_t p = 0; p < layout.pages.size(); ++p) {
      const std::vector<System>& systems = layout.pages[p].systems;
      ASSERT_FALSE(systems.empty());
      EXPECT_EQ(layout.pages[p].number, static_cast<int>(p + 1));
      const double top = layout.margin + (p == 0 && titled ? kTitleBlock : 0);
      EXPECT_NEAR(systems.front().top + kSystemTop, top, 1e-9) << p;
      for (const System& system : systems) {
        EXPECT_LE(system.top + kSystemBottom, layout.height - layout.margin + 1e-9) << p;
      }
      // A page is left only when the next system would cross the bottom margin.
      if (p + 1 < layout.pages.size()) {
        EXPECT_GT(systems.back().top + kSystemDistance + kSystemBottom,
                  layout.height - layout.margin)
            << p;
      }
    }
    EXPECT_EQ(pages.size(), layout.pages.size());
  }
}

TEST_F(Pages, PaperAndStaffSizeSetThePage) {
  struct Case {
    Paper paper;
    double staff_mm;
    double width, height;  // the page in drawing twips
  };
  const double a4w = 210 * kTwipsPerMm, a4h = 297 * kTwipsPerMm;
  for (const Case c :
       {Case{kA4, kDefaultStaffSpaceMm, a4w, a4h},
        Case{kLetter, kDefaultStaffSpaceMm, 12240, 15840},
        Case{kA4, 3, a4w * kDefaultStaffSpaceMm / 3, a4h * kDefaultStaffSpaceMm / 3},
        Case{kA4, 1.2, a4w * kDefaultStaffSpaceMm / 1.2, a4h * kDefaultStaffSpaceMm / 1.2}}) {
    SCOPED_TRACE(std::string(c.paper.name) + " " + std::to_string(c.staff_mm));
    setup.paper_width_mm = c.paper.width_mm;
    setup.paper_height_mm = c.paper.height_mm;
    setup.staff_space_mm = c.staff_mm;
    canvas.clear();
    draw(mixed(4));
    ASSERT_FALSE(pages.empty());
    EXPECT_NEAR(pages[0].width, c.width, 1e-6);
    EXPECT_NEAR(pages[0].height, c.height, 1e-6);
    EXPECT_NEAR(layout.margin * layout.scale, kMarginMm * kTwipsPerMm, 1e-6);
    EXPECT_NEAR(layout.scale * kStaffSpace, c.staff_mm * kTwipsPerMm, 1e-6);
  }
  // A larger staff holds fewer bars on a line.
  setup = PageSetup{};
  const Score score = mixed(8);
  const auto lines = [&](double mm) {
    setup.staff_space_mm = mm;
    std::size_t count = 0;
    for (const Page& page : lay_out_pages(cut_into_bars(score), setup).pages)
      count += page.systems.size();
    return count;
  };
  EXPECT_LT(lines(1.2), lines(2));
  EXPECT_LT(lines(2), lines(3));
}

TEST(PageSetupLimits, StaffSizeOutsideTheRangeIsRefused) {
  const Cut cut = cut_into_bars(score_of(4, {note(2, 4)}));
  for (const double mm : {1.19, 3.01, 0.0, -2.0, std::nan("")}) {
    PageSetup setup;
    setup.staff_space_mm = mm;
    EXPECT_THROW(lay_out_pages(cut, setup), RenderError) << mm;
  }
  for (const double mm : {1.2, 3.0}) {
    PageSetup setup;
    setup.staff_space_mm = mm;
    EXPECT_NO_THROW(lay_out_pages(cut, setup)) << mm;
  }
}

TEST(PageSetupLimits, EmptyScoreIsOnePageWithClefAndTimeSignature) {
  RecordingCanvas canvas{RecordingCanvas::Images::skip};
  EXPECT_EQ(draw_pages(canvas, score_of(3, {}), PageSetup{}, "/app"), 1);
  const std::vector<DrawnPage> pages = read_pages(canvas.drawn());
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].systems.size(), 1u);
  EXPECT_TRUE(pages[0].systems[0].time_signature);
  EXPECT_EQ(pages[0].systems[0].staff_lines, 5);
}

TEST(PageNames, PaperAndTitle) {
  EXPECT_EQ(paper_named("A4")->width_mm, 210);
  EXPECT_EQ(paper_named("letter")->height_mm, 279.4);
  EXPECT_FALSE(paper_named("a5"));
  EXPECT_FALSE(paper_named(""));
  struct Case {
    const char* path;
    const char* title;
  };
  for (const Case c : {Case{"/home/x/Píseň o lese.xml", "Píseň o lese"}, Case{"tanec", "tanec"},
                       Case{"a.b/c.d.xml", "c.d"}, Case{"-", ""}, Case{"", ""}}) {
    EXPECT_EQ(title_for_path(c.path), c.title) << c.path;
  }
}

}  // namespace
}  // namespace ruvy

namespace ruvy {
namespace {

TEST(PageSpace, SystemsKeepTheRoomOfTheirWordsAndChordsAndNoPageCutsOne) {
  struct Case {
    const char* name;
    bool words, chords;
  };
  for (const Case c : {Case{"notes", false, false}, Case{"words", true, false},
                       Case{"chords", false, true}, Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    std::vector<Element> elements;
    for (int i = 0; i < 400; ++i) {
      Element e = testing::note(2, static_cast<std::int16_t>(i % 27));
      if (c.words) e.text.set_slabika(i % 2 ? "ko" : "la");
      if (c.chords && i % 4 == 0) e.text.set_akord("G7");
      elements.push_back(e);
    }
    PageSetup setup;
    setup.title = "Píseň";
    const Cut cut = cut_into_bars(testing::score_of(4, elements));
    const PageLayout layout = lay_out_pages(cut, setup);
    ASSERT_GE(layout.pages.size(), 2u);
    const double band_top = c.chords ? kChordTop : kSystemTop;
    const double band_bottom = c.words ? kSyllableBottom : kSystemBottom;
    for (const Page& page : layout.pages) {
      SCOPED_TRACE("page " + std::to_string(page.number));
      ASSERT_FALSE(page.systems.empty());
      double below = page.number == 1 ? layout.margin + kTitleBlock : layout.margin;
      for (const System& system : page.systems) {
        // Whole on the page, below the one before it with its words or chords.
        EXPECT_GE(system.top + band_top, below - 1e-6);
        EXPECT_LE(system.top + band_bottom, layout.height - layout.margin + 1e-6);
        below = system.top + band_bottom;
      }
    }
    // Pages are full: the next page's first system would not have fitted.
    for (std::size_t p = 0; p + 1 < layout.pages.size(); ++p) {
      const System& last = layout.pages[p].systems.back();
      const double next_top =
          last.top + (layout.pages[p + 1].systems.size() > 1
                          ? layout.pages[p + 1].systems[1].top - layout.pages[p + 1].systems[0].top
                          : 0);
      EXPECT_GT(next_top + band_bottom, layout.height - layout.margin) << p;
    }
  }
}

}  // namespace
}  // namespace ruvy

namespace ruvy {
namespace {

// The breaks lay_out_pages finds cost no more than the best of every way to break the bars.
TEST(LineBreaking, TheBreaksAreTheCheapestOfEveryWayToBreakTheBars) {
  // Short scores of bars of different fullness: whole notes, quarters, eighths, sharps.
  const std::vector<std::vector<Element>> bars = {
      {testing::note(8, 9)},
      {testing::note(2, 4), testing::note(2, 6), testing::note(2, 8), testing::note(2, 10)},
      {testing::note(1, 5), testing::note(1, 7), testing::note(1, 9), testing::note(1, 11),
       testing::note(1, 15), testing::note(1, 17), testing::note(1, 19), testing::note(1, 21)},
      {testing::note(4, 12), testing::note(4, 14)},
      {testing::note(3, 3), testing::note(1, 5), testing::note(4, 7)},
  };
  unsigned seed = 7;
  int broken = 0;  // rounds of three lines or more
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % 5;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<Element> elements;
    const int count = 6 + round % 9;  // 6 to 14 bars
    for (int b = 0; b < count; ++b)
      for (const Element& e : bars[next()]) elements.push_back(e);
    PageSetup setup;
    setup.paper_width_mm = 120 + 10 * (round % 5);  // lines of a few bars
    const Cut cut = cut_into_bars(testing::score_of(4, elements));
    const PageLayout layout = lay_out_pages(cut, setup);
    const std::vector<LineItem>& items = layout.items;
    // Bar boundaries: the item after each bar line.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].bar_line) ends.push_back(i + 1);
    ASSERT_EQ(ends.back(), items.size());
    const std::size_t units = ends.size();
    const double first = first_pen(0, 4, 4), later = kClefOnlyPen;
    const auto begin = [&](std::size_t u) { return u == 0 ? std::size_t{0} : ends[u - 1]; };
    const auto stretch = [&](std::size_t u, std::size_t v) {  // units [u, v)
      return line_stretch(items, begin(u), ends[v - 1], u == 0 ? first : later, layout.text_width);
    };
    const bool pair_fits = units >= 2 && stretch(units - 2, units) >= 0;
    double best = std::numeric_limits<double>::infinity();
    // Every subset of the boundaries between bars.
    for (std::uint32_t mask = 0; mask < (1u << (units - 1)); ++mask) {
      double cost = 0;
      std::size_t from = 0;
      bool ok = true;
      for (std::size_t u = 1; u <= units && ok; ++u) {
        if (u < units && !(mask & (1u << (u - 1)))) continue;
        const double s = stretch(from, u);
        if (s < 0 && u - from > 1) ok = false;
        if (u == units && from + 1 == units && pair_fits) ok = false;  // no lone last bar
        cost += s * s;
        from = u;
      }
      if (ok) best = std::min(best, cost);
    }
    double found = 0;
    for (const Page& page : layout.pages)
      for (const System& system : page.systems) {
        const double s =
            line_stretch(items, system.first, system.last, system.start, layout.text_width);
        found += s * s;
      }
    EXPECT_NEAR(found, best, 1e-9 * std::max(1.0, best));
    std::size_t lines = 0;
    for (const Page& page : layout.pages) lines += page.systems.size();
    broken += lines >= 3;
  }
  EXPECT_GE(broken, 20);
}

}  // namespace
}  // namespace ruvy
