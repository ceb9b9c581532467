#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/song_text.h"
#include "score/model.h"

namespace ruvy {

// Pen advances of the drawn values, in twips.
inline constexpr std::int32_t kBarLineAdvance = 200;
inline constexpr std::int32_t kRestAdvance = 180;
inline constexpr std::int32_t kRestDotAdvance = 90;
inline constexpr std::int32_t kSharpWidth = 150;

// A pass that would draw more than this many items is refused before anything is drawn:
// memory grows with what is drawn, so a small file of huge durations must not take gigabytes.
inline constexpr std::size_t kMaxDrawnItems = 5'000'000;

// The sign drawn before a note head.
enum class Accidental : std::uint8_t { none, sharp, natural, flat };

// One drawn value of one element: a note head with its stem and flag, or a rest image.
struct Piece {
  std::int32_t pen = 0;       // left edge, twips
  std::uint32_t element = 0;  // index into score.elements
  std::uint32_t bar = 0;      // bar number from 0, the bars as the layout fills them
  std::int16_t vyska = 0;     // pitch code (notes)
  std::int16_t shown = 0;     // the natural whose staff position the head takes (an even code)
  Accidental accidental = Accidental::none;  // by the key and what the bar has altered before
  std::uint8_t value = 0;                    // 1, 2, 4 or 8 eighths
  // One bit each: a long score keeps a piece per drawn value in the window.
  bool dotted : 1 = false;    // the value and a half
  bool note : 1 = false;      // note or rest
  bool tie_next : 1 = false;  // tied to the next piece, which belongs to the same note

  // Eighths this piece lasts.
  int eighths() const { return dotted ? value + value / 2 : value; }
  // The pen position after it (64 bits: it may leave the pen's range).
  std::int64_t end() const;

  friend bool operator==(const Piece&, const Piece&) = default;
};
static_assert(sizeof(Piece) == 20);

// A repeat sign: in place of a bar line, or on its own inside a bar (at the start, or at the end
// of an incomplete last bar). `marks` are kRepeatStart (thick, thin, dots), kRepeatEnd (dots,
// thin, thick) or both (dots, thin, thick, thin, dots).
inline constexpr std::uint32_t kNoBarLine = UINT32_MAX;
struct RepeatSign {
  // Where it stands on the strip: a start's thick line's left edge, an end's thick line's right
  // edge, the middle of the thick line of both. In place of a bar line it is the line's pen.
  std::int32_t pen = 0;
  std::uint32_t piece = 0;              // the first piece after it; pieces.size() at the end
  std::uint32_t bar_line = kNoBarLine;  // the bar line it stands for
  std::uint8_t marks = 0;
  friend bool operator==(const RepeatSign&, const RepeatSign&) = default;
};
// The room a repeat sign takes, in twips: an end's lead before the bar line it restyles, a
// start's room after it beyond a bar line's, and a sign inside a bar: the room before the piece
// after it, and where it stands from that piece's pen.
inline constexpr std::int32_t kRepeatEndLead = 60;
inline constexpr std::int32_t kRepeatStartAfter = 90;
std::int32_t repeat_sign_room(std::uint8_t marks);
std::int32_t repeat_sign_offset(std::uint8_t marks);

// An ending's bracket over the pieces [first, last] of the elements of one `volta` number.
struct Ending {
  std::uint32_t first = 0, last = 0;          // pieces
  std::uint32_t left_bar_line = kNoBarLine;   // it starts at this bar line (else at its piece)
  std::uint32_t right_bar_line = kNoBarLine;  // it ends at this bar line (else after its piece)
  std::uint8_t number = 1;
  bool closed = true;  // a hook down at its right end: the first ending
  friend bool operator==(const Ending&, const Ending&) = default;
};

// The elements of a score cut into bars and drawable values: the one rule every drawing,
// page layout and exchange format takes its bars and pieces from.
struct Cut {
  std::vector<Piece> pieces;            // in drawing order
  std::vector<std::int32_t> bar_lines;  // pen of the line that closes bar i
  std::int32_t end = 0;                 // final pen position
  // What the score's header draws before the first piece: the time signature and the key.
  TimeSignature time;
  std::int8_t tonina = 0;
  std::int16_t predtakt = 0;  // eighths of the upbeat the first bar holds
  // Set when the pass stopped early because a pen position left the 32-bit range: the pieces
  // and bar lines before that point are there, `end` is the furthest pen reached.
  std::optional<std::string> error;
  // Drawing calls a pass over this cut makes (pictures, dots, ledger lines, ties, bar lines,
  // clef, time signature, staff), counted before anything is kept.
  std::size_t drawn_items = 0;
  // The syllables and chords on the pieces, in piece order; none for a score without them.
  std::vector<SongMark> marks;
  bool has_syllables = false;
  bool has_chords = false;
  // Repeat signs in drawing order and the endings' brackets; none for a score without them.
  std::vector<RepeatSign> repeats;
  std::vector<Ending> endings;
  // The score had words or chords, repeat marks or endings, when it was cut or at an edit
  // since (some may draw nothing): the walk that cuts it again looks for them.
  bool song_text = false;
  bool repeat_marks = false;
};

// Cuts the whole score. Throws RenderError when a pass would draw more than kMaxDrawnItems
// items, or on a bar length of 0; a pen that leaves the 32-bit range ends the cut early with
// `error` set.
Cut cut_partial(const Score& score);
// The same, but any early end is thrown as a RenderError.
Cut cut_into_bars(const Score& score);

// Makes `cut`, a cut of a score before an edit, the cut of `score` after it, where elements
// [first, first + removed) of the old score became [first, first + inserted) of the new one and
// the header did not change: the walk starts at the bar the change is in and stops where it
// meets the old cut again (the same bar start, with nothing of a repeat or an ending carried over
// it and the words before it ending as far before it), and what follows moves along, its repeat
// signs, endings, syllables and chords too. False, with `cut` as it was, when that cannot be done
// (an error, a cut of fewer than two pieces): then cut the whole score. Otherwise the pieces
// made again, [first, last) of the new cut.
struct Recut {
  std::size_t first = 0, last = 0;
};
std::optional<Recut> recut(Cut& cut, const Score& score, std::size_t first, std::size_t removed,
                           std::size_t inserted);

// The cut of a score without words, chords or repeat marks, made a stretch at a time into
// `into`, so that the part in view can be drawn before the rest is cut. Each stretch ends where
// a bar begins, so what is cut is the same as the start of the whole cut, and when done `into`
// equals cut_partial(score). The score must stay as it is while it is being cut.
class CutInParts {
 public:
  // Whether a score can be cut this way (it has no words, chords or repeat marks).
  static bool applies(const Score& score);
  // `into` becomes the cut's header, with nothing cut yet. Throws RenderError as cut_partial
  // does for a broken time signature or a bar length of 0.
  CutInParts(const Score& score, Cut& into);
  // Cuts on until the first bar that begins at pen `pen` or after it (or to the end). Throws
  // RenderError when the cut would draw more than kMaxDrawnItems items: then `into` is as far
  // as it got. A pen that leaves the 32-bit range ends the cut with `into.error` set.
  void cut_to_pen(std::int64_t pen);
  // Cuts on by about `pieces` pieces, to the next bar start after them.
  void cut_pieces(std::size_t pieces);
  void cut_rest() { cut_pieces(SIZE_MAX); }
  bool done() const { return done_; }
  // Elements before this one are wholly cut.
  std::size_t cut_elements() const { return done_ ? score_.elements.size() : next_.element; }
  const Score& score() const { return score_; }

 private:
  template <class Until>
  void cut_on(Until until);

  const Score& score_;
  Cut& cut_;
  bool done_ = false;
  bool started_ = false;
  std::size_t items_ = 0;  // drawn by the pieces and bar lines so far
  // Where the next stretch begins: an element that opens a bar.
  struct Next {
    std::size_t element = 0;
    std::int64_t x = 0;
    std::uint32_t bar = 0;
  } next_;
};

// The final pen position of the cut from a walk that keeps nothing, so a caller knows the width
// of a drawing before anything is drawn. Where a pen would leave the 32-bit range it is the
// furthest pen reached. Throws RenderError as cut_partial does (too many items, a bar length of
// 0, a broken duration).
std::int32_t cut_end(const Score& score);

// Throws what cut_into_bars would throw, from a walk that keeps nothing: the check a run makes
// before it writes anything.
void check_cut(const Score& score);

// The pieces cut_into_bars gives, in their order, one by one from one walk that keeps none of
// them; throws as cut_into_bars throws, for a score without words or chords (whose marks count
// too, and which this does not take: std::invalid_argument).
void each_piece(const Score& score, const std::function<void(const Piece&)>& piece);

// The element's duration in eighths, checked (RenderError for a broken model).
std::int64_t element_eighths(const Element& element);

}  // namespace ruvy
