#include "render/song_text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/pieces.h"
#include "score/model.h"

namespace ruvy {

namespace {

// Advance widths of Noto Serif for U+0020 to U+007E, in thousandths of the em.
constexpr std::array<short, 95> kAsciiAdvances = {
    260, 332, 408, 559, 559, 896, 742, 220, 346, 346, 500, 559, 250, 310, 250, 288, 559, 559,  559,
    559, 559, 559, 559, 559, 559, 559, 286, 286, 559, 559, 559, 474, 921, 705, 654, 614, 727,  623,
    590, 714, 793, 367, 357, 700, 623, 938, 763, 742, 604, 742, 656, 544, 613, 717, 675, 1047, 660,
    625, 592, 360, 288, 360, 559, 459, 274, 563, 614, 492, 614, 535, 369, 538, 635, 320, 300,  585,
    310, 945, 645, 577, 614, 614, 471, 451, 352, 635, 579, 862, 578, 565, 511, 428, 559, 428,  559,
};
// Letters beyond ASCII (the Czech ones are their base letter with a mark) and everything else.
constexpr double kOtherAdvance = 640;
// Pango's shaping and kerning differ a little from the sum of advances.
constexpr double kSpare = 1.05;

constexpr double kHalfHead = 67.5;  // a note head is 135 twips wide

// The code points of UTF-8 text, one at a time; a broken byte counts as one character.
template <class Fn>
void each_code_point(std::string_view s, Fn&& fn) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    unsigned cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    fn(cp);
    i += n;
  }
}

bool is_extender(std::string_view syllable) { return syllable == "_"; }

std::string_view without_hyphen(std::string_view syllable) {
  if (syllable.size() > 1 && syllable.ends_with('-')) syllable.remove_suffix(1);
  return syllable;
}

}  // namespace

double serif_text_width(std::string_view utf8, double size) {
  double thousandths = 0;
  each_code_point(utf8, [&](unsigned cp) {
    thousandths += cp >= 0x20 && cp < 0x7F ? kAsciiAdvances[cp - 0x20] : kOtherAdvance;
  });
  return thousandths * size / 1000 * kSpare;
}

double song_mark_centre(const Piece& piece) {
  if (!piece.note) return piece.pen + kRestAdvance / 2.0;
  return piece.pen + (piece.accidental != Accidental::none ? kSharpWidth : 0) + kHalfHead;
}

namespace {
constexpr double kNoText = -1e18;
}  // namespace

SongSpacing::SongSpacing(std::optional<double> syllable_right, std::optional<double> chord_right)
    : syllable_right_(syllable_right.value_or(kNoText)),
      chord_right_(chord_right.value_or(kNoText)) {}

std::optional<double> SongSpacing::syllable_right() const {
  if (syllable_right_ == kNoText) return std::nullopt;
  return syllable_right_;
}

std::optional<double> SongSpacing::chord_right() const {
  if (chord_right_ == kNoText) return std::nullopt;
  return chord_right_;
}

double SongSpacing::syllable_end(const SongMark& mark, const Piece& piece) {
  double right = song_mark_centre(piece) + serif_text_width(mark.text, kSyllableSize) / 2;
  if (mark.hyphen) right += kHyphenLength + 2 * kSongTextGap;
  return right;
}

double SongSpacing::chord_end(const SongMark& mark, const Piece& piece) {
  return song_mark_centre(piece) + serif_text_width(mark.text, kChordSize) / 2;
}

std::int64_t SongSpacing::room_before(const Element& element, const Piece& piece) {
  if (element.text.empty()) return 0;
  const double centre = song_mark_centre(piece);
  const std::string_view syllable = element.is_note != 0 ? element.text.slabika() : "";
  const bool has_syllable = !syllable.empty() && !is_extender(syllable);
  const std::string_view chord = element.text.akord();
  double need = 0;
  double syllable_half = 0, chord_half = 0;
  if (has_syllable) {
    syllable_half = serif_text_width(without_hyphen(syllable), kSyllableSize) / 2;
    need = std::max(need, syllable_right_ + kSongTextGap - (centre - syllable_half));
  }
  if (!chord.empty()) {
    chord_half = serif_text_width(chord, kChordSize) / 2;
    need = std::max(need, chord_right_ + kSongTextGap - (centre - chord_half));
  }
  const auto room = static_cast<std::int64_t>(std::ceil(need));
  const double placed = centre + static_cast<double>(room);
  if (has_syllable) {
    syllable_right_ = placed + syllable_half;
    if (syllable.size() > 1 && syllable.ends_with('-'))
      syllable_right_ += kHyphenLength + 2 * kSongTextGap;
  }
  if (!chord.empty()) chord_right_ = placed + chord_half;
  return room;
}

std::vector<SongMark> song_marks(const std::vector<Element>& elements,
                                 const std::vector<Piece>& pieces) {
  std::vector<SongMark> marks;
  append_song_marks(elements, pieces, 0, pieces.size(), marks, 0);
  return marks;
}

void append_song_marks(const std::vector<Element>& elements, const std::vector<Piece>& pieces,
                       std::size_t from, std::size_t to, std::vector<SongMark>& marks,
                       std::size_t base) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const std::size_t start = marks.size();
  std::size_t last_syllable = kNone;  // the mark a following "_" holds over
  std::size_t extending = kNone;      // the mark whose extender grows with this element
  std::uint32_t extending_element = 0;
  for (std::size_t i = from; i < to; ++i) {
    const Piece& piece = pieces[i];
    const auto index = static_cast<std::uint32_t>(i);
    if (extending != kNone && piece.element == extending_element && i > 0 &&
        pieces[i - 1].element == piece.element) {
      marks[extending].extend_to = index;
      continue;
    }
    if (i > from && pieces[i - 1].element == piece.element) continue;  // not its first piece
    const Element& e = elements[piece.element];
    extending = kNone;
    if (e.text.empty()) continue;
    if (!e.text.akord().empty()) {
      SongMark m;
      m.piece = m.next = m.extend_to = index;
      m.text = e.text.akord();
      m.chord = true;
      marks.push_back(std::move(m));
    }
    const std::string_view syllable = piece.note ? e.text.slabika() : "";
    if (syllable.empty()) continue;
    if (is_extender(syllable)) {
      if (last_syllable == kNone) continue;
      marks[last_syllable].extend_to = index;
      marks[last_syllable].extended = true;
      extending = last_syllable;
      extending_element = piece.element;
      continue;
    }
    const auto here = static_cast<std::uint32_t>(base + marks.size() - start);
    SongMark m;
    m.piece = m.extend_to = index;
    m.next = here;
    m.text = without_hyphen(syllable);
    m.hyphen = syllable.size() > 1 && syllable.ends_with('-');
    if (last_syllable != kNone) marks[last_syllable].next = here;
    last_syllable = marks.size();
    marks.push_back(std::move(m));
  }
}

void paint_song_marks(Canvas& canvas, const Cut& cut, std::size_t first, std::size_t last,
                      const std::function<std::optional<double>(std::uint32_t)>& x,
                      double line_end) {
  const auto centre_at = [&](std::uint32_t piece, double pen) {
    const Piece& p = cut.pieces[piece];
    return pen + (song_mark_centre(p) - p.pen);
  };
  for (std::size_t i = first; i < last; ++i) {
    const SongMark& m = cut.marks[i];
    const auto pen = x(m.piece);
    if (!pen) continue;
    const double centre = centre_at(m.piece, *pen);
    if (m.chord) {
      canvas.text(m.text, centre, kChordBaseline, kChordSize, TextAlign::centre);
      continue;
    }
    canvas.text(m.text, centre, kSyllableBaseline, kSyllableSize, TextAlign::centre);
    const double right = centre + serif_text_width(m.text, kSyllableSize) / 2;
    if (m.hyphen) {
      // Centred in the space before the next syllable, or after this one at a line's end.
      double from = right + kSongTextGap, to = from + kHyphenLength;
      if (m.next != i) {
        const SongMark& next = cut.marks[m.next];
        if (const auto next_pen = x(next.piece)) {
          const double next_left =
              centre_at(next.piece, *next_pen) - serif_text_width(next.text, kSyllableSize) / 2;
          const double space = next_left - right;
          const double length = std::min(kHyphenLength, space / 2);
          from = right + (space - length) / 2;
          to = from + length;
        }
      }
      if (to > from && to <= line_end + kHyphenLength)
        canvas.line(from, kSyllableBaseline - 75, to, kSyllableBaseline - 75);
    }
    // Inside a word a melisma is the hyphen's space; only a word's last syllable is extended.
    if (m.extended && !m.hyphen) {
      const auto end_pen = x(m.extend_to);
      const double end = end_pen ? centre_at(m.extend_to, *end_pen) + kHalfHead : line_end;
      const double from = right + kSongTextGap / 2;
      if (end > from) canvas.line(from, kSyllableBaseline + 15, end, kSyllableBaseline + 15);
    }
  }
}

}  // namespace ruvy
