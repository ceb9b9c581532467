#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/canvas.h"
#include "render/pieces.h"
#include "score/model.h"
#include "score/number.h"

namespace ruvy {

// The page is drawn in the window's twips (a staff space of 90); a backend scales each page
// to its paper, so a larger staff makes the whole page larger, margins and paper excepted.
inline constexpr double kMmPerInch = 25.4;
inline constexpr double kTwipsPerMm = 1440 / kMmPerInch;
inline constexpr double kStaffSpace = 90;                                  // twips of the drawing
inline constexpr double kDefaultStaffSpaceMm = kStaffSpace / kTwipsPerMm;  // 1.5875
inline constexpr double kMinStaffSpaceMm = 1.2;
inline constexpr double kMaxStaffSpaceMm = 3;
inline constexpr DecimalRange kStaffSpaceRangeMm{kMinStaffSpaceMm, kMaxStaffSpaceMm};
inline constexpr double kMarginMm = 10;
// The pens of both page backends (PDF and print), in the drawing's twips.
inline constexpr double kPageLineWidth = 12;
inline constexpr double kPageTieThickness =
    14;                                      // in the middle; a tie thins to a point at its ends
inline constexpr double kPageTieTipPen = 4;  // rounds the tips

struct Paper {
  std::string_view name;
  double width_mm = 0, height_mm = 0;  // portrait
};
inline constexpr Paper kA4{"a4", 210, 297};
inline constexpr Paper kLetter{"letter", 215.9, 279.4};
// "a4" or "letter", any letter case.
std::optional<Paper> paper_named(std::string_view name);

struct PageSetup {
  double paper_width_mm = kA4.width_mm;
  double paper_height_mm = kA4.height_mm;
  double staff_space_mm = kDefaultStaffSpaceMm;
  std::string title;   // at the top of the first page; none when empty
  std::string author;  // right-aligned under the title; none when empty
  // Only pages first_page to last_page (counted from 1) are painted, numbered as in the whole;
  // a last_page of 0 reaches the end.
  int first_page = 1, last_page = 0;
};

// The title of a score file: its name without the extension; none for standard input.
std::string title_for_path(const std::string& path);

// Vertical places, in the coordinates the glyph painter draws a staff in (staff lines at 590
// to 950). Everything a system draws lies between kSystemTop and kSystemBottom: the clef,
// stems and ledger lines of the highest and lowest notes, their ties, and the bar number over
// the clef.
inline constexpr double kSystemTop = 250;
inline constexpr double kSystemBottom = 1170;
inline constexpr double kSystemDistance = 1080;  // from one staff to the next: 12 spaces
inline constexpr double kTitleSize = 360;        // 18 pt at the default staff
inline constexpr double kTitleBlock = 720;       // the title and the space below it
inline constexpr double kPageNumberSize = 200;   // 10 pt
inline constexpr double kAuthorSize = 220;       // 11 pt
inline constexpr double kAuthorLine = 330;       // the author's line under the title
// A title or an author wider than the text width goes on in further lines this far apart.
inline constexpr double kTitleLeading = 450;
inline constexpr double kAuthorLeading = 275;
// `text` in lines of at most `width` at `size` in the serif face, broken at spaces; a word
// wider than the width keeps a line of its own.
std::vector<std::string> wrapped_lines(std::string_view text, double size, double width);
// Where the first piece of a system goes: after the clef and time signature, or the clef.
inline constexpr std::int32_t kClefOnlyPen = 450;
// A tie broken by the line's end stops this short of it; the next line's part starts this far
// before the first piece.
inline constexpr double kBrokenTieGap = 30;
inline constexpr double kBrokenTieLead = 150;

// The final bar line: its thick line and the gap before it; its thick line ends where the
// line stands.
inline constexpr double kFinalThick = 45;
inline constexpr double kFinalGap = 36;
// Bar numbers: small, left at the clef, above the staff and the clef.
inline constexpr double kBarNumberSize = 160;  // 8 pt at the default staff
inline constexpr double kBarNumberY = 380;     // the baseline; the clef's top is at 400
// A lone system grows by at most this part of its natural width.
inline constexpr double kLoneLineStretch = 0.5;

// Room on the pages, in drawing twips. A note's or rest's room grows with its duration, about
// sqrt(2) for each doubling from an eighth's kEighthRoom; a dot adds half of the next step. Its
// sign and dot add room of their own, and no room is narrower than the glyph and a gap.
inline constexpr double kEighthRoom = 216;  // 2.4 staff spaces, as LilyPond spaces an eighth
// After a bar line, before the bar's first glyph.
inline constexpr double kPageBarRoom = 120;
inline constexpr double kDotRoom = 60;
inline constexpr double kMinGap = 60;          // between a glyph and the next one
inline constexpr double kNoteInk = 150;        // a head, its stem down or without a flag
inline constexpr double kFlagInk = 240;        // an eighth with its stem and flag up
inline constexpr double kHeadAndDotInk = 195;  // a head and its dot, or its ledger line
inline constexpr double kRestInk = 150;
inline constexpr double kRestAndDotInk = 225;
// The number a musician reads for bar `bar` of the cut (from 0): bars count from 1, an upbeat
// before them is bar 0, as LilyPond and MuseScore number them.
std::uint32_t bar_number(const Cut& cut, std::uint32_t bar);
// The duration part of the room of a value of `value` eighths, dotted or not.
double duration_room(int value, bool dotted);

// One piece or bar line of the cut in drawing order, with its place on an unjustified line:
// `pen` and `end` grow by the fixed room and the duration room of every item before, `flex` and
// `flex_end` by the duration room alone, which justification stretches.
struct LineItem {
  double pen = 0;           // piece: left edge; bar line: where the line stands
  double end = 0;           // the pen after it
  double flex = 0;          // duration room of the items before it
  double flex_end = 0;      // and its own
  std::uint32_t index = 0;  // into cut.pieces or cut.bar_lines
  bool bar_line = false;
  bool final_bar = false;  // the thin and thick line after the last element
  // A bar line's repeat sign in its place; a piece's sign of its own before it.
  std::uint8_t repeat = 0;
};

// One line of staff on a page.
struct System {
  std::size_t first = 0, last = 0;  // its items: [first, last) of PageLayout::items
  double top = 0;               // added to the painter's y: the page y of its staff is top + 590
  double start = 0;             // x of its first item, from the left margin
  double stretch = 0;           // space added to every gap between two items
  double staff_end = 0;         // x where its staff ends: the text width when justified
  std::uint32_t first_bar = 0;  // the bar its first item belongs to, from 0
  bool time_signature = false;
  bool justified = false;
};

struct Page {
  std::vector<System> systems;
  int number = 1;
};

struct PageLayout {
  // The page and its margin in drawing twips; `scale` is paper twips per drawing twip.
  double width = 0, height = 0, margin = 0, scale = 1;
  double text_width = 0;
  std::vector<LineItem> items;
  std::vector<Page> pages;
  std::string author;           // under the title on the first page
  std::size_t title_lines = 1;  // the lines the title and the author take when wrapped
  std::size_t author_lines = 1;

  // x of item i of `system`, from the left margin.
  double x_of(const System& system, std::size_t i) const {
    return system.start + (items[i].pen - items[system.first].pen) +
           (items[i].flex - items[system.first].flex) * system.stretch;
  }
};

// How much the duration rooms of a line of items [first, last) starting at `start` must grow,
// as a part of themselves, to fill `text_width`; below 0 when the line does not fit.
double line_stretch(const std::vector<LineItem>& items, std::size_t first, std::size_t last,
                    double start, double text_width);

// Breaks the cut into systems at bar lines (inside a bar only when the bar alone is wider than
// a line), the lines as evenly full as they can be (the least sum of the squares of their
// stretches, the last line a lone bar only when the two last bars do not fit on a line), and
// the systems into pages, a system never cut by a page's end. Throws RenderError for a staff size
// out of range.
PageLayout lay_out_pages(const Cut& cut, const PageSetup& setup);

// Paints the pages through `canvas`, one begin_page each: the title, the page number from the
// second page on, and every system with the glyph painter; only pages `first` to `last` of
// them (0: to the end). Returns the number of pages painted.
int paint_pages(Canvas& canvas, const Cut& cut, const PageLayout& layout, const std::string& title,
                const std::string& app_dir, int first = 1, int last = 0);

// The setup with the song's own title (for the file's name) and author, where it has them.
PageSetup song_setup(const Score& score, PageSetup setup);

// Cut, lay out and paint the score with its song_setup, the pages of the setup's range. Throws
// RenderError.
int draw_pages(Canvas& canvas, const Score& score, const PageSetup& setup,
               const std::string& app_dir);

}  // namespace ruvy
