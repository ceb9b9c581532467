#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/canvas.h"

namespace ruvy {

struct Piece;
struct Element;
struct Cut;

// Sizes and places of the words and chords, in the coordinates the glyph painter draws a staff
// in (staff lines at 590 to 950): syllables under everything a system draws, chords above it.
inline constexpr double kSyllableSize = 240;  // 12 pt at the default staff
inline constexpr double kChordSize = 240;
inline constexpr double kSyllableBaseline = 1420;
inline constexpr double kChordBaseline = 200;  // above the time signature's top at 250
// The band a system needs for them, below and above the glyphs' own.
inline constexpr double kSyllableBottom = 1490;
inline constexpr double kChordTop = 0;
// Room kept between two syllables or two chords, and around a hyphen.
inline constexpr double kSongTextGap = 60;
inline constexpr double kHyphenLength = 90;
inline constexpr double kExtenderThickness = 12;

// The advance of a line of the serif face, from the face's own advance widths (Noto Serif),
// with a little to spare: what the layout needs to keep texts apart without a font at hand.
double serif_text_width(std::string_view utf8, double size);

// One syllable or chord of the cut, on the first piece of its element.
struct SongMark {
  std::uint32_t piece = 0;  // index into cut.pieces
  std::string text;         // the syllable without its hyphen, or the chord
  bool chord = false;
  bool hyphen = false;  // a hyphen to the next syllable
  // Syllables: the next syllable's piece (for the hyphen) and the last piece the syllable is
  // held over (an extender to it); both the mark's own piece when there is none.
  std::uint32_t next = 0;
  std::uint32_t extend_to = 0;
  bool extended = false;
};

// Where a text is centred over or under its piece: the head of a note, the middle of a rest.
double song_mark_centre(const Piece& piece);

// Keeps the syllables and the chords of a walk apart: asked for each element's first piece in
// order, it says how far the pen must move on first so that its syllable and chord clear the
// ones before them.
class SongSpacing {
 public:
  SongSpacing() = default;
  // Going on from a walk whose last syllable (with its hyphen) and last chord end there; nullopt
  // for none yet.
  SongSpacing(std::optional<double> syllable_right, std::optional<double> chord_right);
  // The extra room before a piece at `pen` of this element, 0 when nothing would collide.
  std::int64_t room_before(const Element& element, const Piece& piece);
  // Where the last syllable (with its hyphen) and the last chord end so far; nullopt for none.
  std::optional<double> syllable_right() const;
  std::optional<double> chord_right() const;
  // Where a syllable mark placed on this piece ends, with its hyphen, as room_before keeps it;
  // where a chord mark ends.
  static double syllable_end(const SongMark& mark, const Piece& piece);
  static double chord_end(const SongMark& mark, const Piece& piece);

 private:
  double syllable_right_ = -1e18;  // where the last syllable (and its hyphen) ends
  double chord_right_ = -1e18;
};

// The marks of the cut's pieces from their elements.
std::vector<SongMark> song_marks(const std::vector<Element>& elements,
                                 const std::vector<Piece>& pieces);
// The marks of pieces [from, to), where pieces[from] is an element's first piece and no syllable
// before it is held over or hyphened on (none, or the one on from's element), appended to
// `marks`, whose first element stands at index `base` of the cut's marks.
void append_song_marks(const std::vector<Element>& elements, const std::vector<Piece>& pieces,
                       std::size_t from, std::size_t to, std::vector<SongMark>& marks,
                       std::size_t base);

// Paints marks[first, last) of a cut: `x` gives a piece's pen where it is drawn, or nothing
// when it is not on this line; `line_end` is where the line's staff ends (a hyphen or an
// extender to a piece on another line stops there).
void paint_song_marks(Canvas& canvas, const Cut& cut, std::size_t first, std::size_t last,
                      const std::function<std::optional<double>(std::uint32_t)>& x,
                      double line_end);

}  // namespace ruvy
