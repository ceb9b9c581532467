#include "render/pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "render/canvas.h"
#include "render/painter.h"
#include "score/pitch.h"
#include "score/repeats.h"
#include "score/spelling.h"

namespace ruvy {
namespace {

// One drawable value: a note head with its stem and flag, or a rest image, and its dot.
struct Value {
  std::uint8_t value = 0;
  bool dotted = false;
};

using Breakdown = std::array<Value, 3>;  // unused slots have value 0

// Notes of 1 to 20 eighths; consecutive pieces are tied.
constexpr std::array<Breakdown, 21> kNotes{{
    {},
    {{{1, false}}},
    {{{2, false}}},
    {{{2, true}}},
    {{{4, false}}},
    {{{4, false}, {1, false}}},
    {{{4, true}}},
    {{{4, false}, {2, true}}},
    {{{8, false}}},
    {{{8, false}, {1, false}}},
    {{{8, false}, {2, false}}},
    {{{8, false}, {2, true}}},
    {{{8, true}}},
    {{{8, true}, {1, false}}},
    {{{8, true}, {2, false}}},
    {{{8, true}, {2, true}}},
    {{{8, false}, {8, false}}},
    {{{8, false}, {8, false}, {1, false}}},
    {{{8, false}, {8, false}, {2, false}}},
    {{{8, false}, {8, false}, {2, true}}},
    {{{8, true}, {8, false}}},
}};

// Rests of 1 to 15 eighths.
constexpr std::array<Breakdown, 16> kRests{{
    {},
    {{{1, false}}},
    {{{2, false}}},
    {{{2, true}}},
    {{{4, false}}},
    {{{4, false}, {1, false}}},
    {{{4, true}}},
    {{{4, true}, {1, false}}},
    {{{8, false}}},
    {{{8, false}, {1, false}}},
    {{{8, false}, {2, false}}},
    {{{8, false}, {2, true}}},
    {{{8, true}}},
    {{{8, true}, {1, false}}},
    {{{8, true}, {2, false}}},
    {{{8, true}, {2, true}}},
}};

std::int64_t longest(bool note) { return note ? 20 : 15; }

const Breakdown& table(std::int64_t eighths, bool note) {
  return note ? kNotes[static_cast<std::size_t>(eighths)]
              : kRests[static_cast<std::size_t>(eighths)];
}

// Calls fn(Value) for each drawable value of a duration; beyond the table, whole values until
// the table can take the rest. Stops early when fn returns false, and then returns false.
template <class Fn>
bool each_value(std::int64_t eighths, bool note, Fn&& fn) {
  if (eighths <= 0) return true;
  for (; eighths > longest(note); eighths -= 8) {
    if (!fn(Value{8, false})) return false;
  }
  for (const Value& v : table(eighths, note)) {
    if (v.value == 0) break;
    if (!fn(v)) return false;
  }
  return true;
}

std::int64_t value_count(std::int64_t eighths, bool note) {
  if (eighths <= 0) return 0;
  std::int64_t whole = 0;
  if (eighths > longest(note)) {
    whole = (eighths - longest(note) + 7) / 8;
    eighths -= 8 * whole;
  }
  std::int64_t n = 0;
  for (const Value& v : table(eighths, note)) n += v.value != 0 ? 1 : 0;
  return whole + n;
}

// What each staff position is altered to so far in the bar: an accidental holds for its position
// to the bar's end, and the key signature gives every bar its start.
class BarAccidentals {
 public:
  explicit BarAccidentals(int fifths) : fifths_(fifths) {
    for (int letter = 0; letter < 7; ++letter)
      key_[static_cast<std::size_t>(letter)] = static_cast<std::int8_t>(key_alter(fifths, letter));
  }
  int fifths() const { return fifths_; }

  // The sign before a note piece written as `s` in bar `bar`; `first` for an element's first
  // piece, else a tied continuation.
  Accidental next(const Spelling& s, std::uint32_t bar, bool first) {
    const int step = staff_step(s.shown);
    const int letter = step_letter(step);
    const int key = key_[static_cast<std::size_t>(letter)];
    Slot* slot = slot_of(step);
    const int now = slot != nullptr && slot->bar == bar + 1 ? slot->alter : key;
    const auto remember = [&] {
      if (slot != nullptr) *slot = {bar + 1, s.alter};
    };
    // A sharp the key does not give is drawn on every piece, tied ones too.
    if (s.alter == 1 && key != 1) {
      remember();
      return Accidental::sharp;
    }
    // A tie carries its alteration without a sign. Into a new bar it holds only for itself: the
    // notes after it on its place say what they are again, natural or not.
    if (!first) {
      if (slot != nullptr && slot->bar != bar + 1 && s.alter != key) *slot = {bar + 1, kRestate};
      return Accidental::none;
    }
    if (s.alter == now) return Accidental::none;
    remember();
    return s.alter > 0 ? Accidental::sharp : s.alter < 0 ? Accidental::flat : Accidental::natural;
  }

 private:
  struct Slot {
    std::uint32_t bar = 0;  // bar number + 1 of the last sign, 0 for none
    int alter = 0;
  };
  static constexpr int kRestate = 100;  // no alteration: every note after says its own
  // Staff steps from four octaves below low C to four above; beyond, only the key counts.
  static constexpr int kLowestStep = -28;
  Slot* slot_of(int step) {
    const int i = step - kLowestStep;
    if (i < 0 || i >= static_cast<int>(slots_.size())) return nullptr;
    return &slots_[static_cast<std::size_t>(i)];
  }
  int fifths_;
  std::array<std::int8_t, 7> key_{};
  std::array<Slot, 64> slots_{};
};

bool outside_32_bits(std::int64_t pen) {
  return pen > std::numeric_limits<std::int32_t>::max() ||
         pen < std::numeric_limits<std::int32_t>::min();
}

// Where a walk starts other than at the score's beginning: an element that opens a bar, with
// its pen and bar number.
struct WalkStart {
  std::size_t element = 0;
  std::int64_t x = 0;
  std::uint32_t bar = 0;
  std::uint32_t pieces = 0;                           // pieces before it
  std::int32_t last_bar_pen = 0;                      // the bar line it follows
  std::optional<double> syllable_right, chord_right;  // where the texts before it end
};

// What the walk looks for: words and chords, repeat marks. Unset, it looks in the score.
struct WalkMarks {
  bool song = false;
  bool repeats = false;
};

// The one walk over the score. The sink takes pieces and bar lines, and hears of each element's
// start (its index, the bar's fill before it, the pen, the bar number and the spacing of the
// words so far); each may stop the walk by returning false. Returns the message when a pen
// position leaves the 32-bit range. `marks`: the caller knows what the score may hold, so the
// walk does not look for it.
template <class Sink>
std::optional<std::string> walk(const Score& score, Sink& sink, std::int32_t& end,
                                const WalkStart* start = nullptr,
                                const WalkMarks* marks = nullptr) {
  if (score.jednotka != 2 && score.jednotka != 4 && score.jednotka != 8)
    throw RenderError("Neplatné taktové označení");
  const std::int64_t bar = bar_eighths(score);
  if (bar == 0) throw RenderError("Neplatná délka taktu 0");
  std::int64_t x = first_pen(score.tonina, score.takt, score.jednotka);
  // An upbeat: the first bar line comes after it.
  std::int64_t fill = score.predtakt > 0 && score.predtakt < bar ? bar - score.predtakt : 0;
  std::uint32_t bar_number = 0;
  std::size_t from = 0;
  if (start != nullptr) {
    from = start->element;
    x = start->x;
    fill = 0;
    bar_number = start->bar;
  }
  end = static_cast<std::int32_t>(x);
  bool stopped = false;
  std::optional<std::string> error;
  BarAccidentals accidentals(score.tonina);
  // Words and chords wider than their notes push the notes apart; a score without them is
  // spaced as it always was.
  std::optional<SongSpacing> spacing;
  if (marks != nullptr ? marks->song : has_song_text(score)) {
    if (start != nullptr)
      spacing.emplace(start->syllable_right, start->chord_right);
    else
      spacing.emplace();
  }
  // Repeat signs take room of their own; a score without them is spaced as it always was.
  const bool repeats = marks != nullptr ? marks->repeats : has_repeats(score);
  std::uint32_t pieces_out = start != nullptr ? start->pieces : 0;
  bool after_bar_line = start != nullptr;  // the last thing out was a bar line
  std::int32_t last_bar_pen = start != nullptr ? start->last_bar_pen : 0;
  bool pending_end = false;            // the element before ended a repeat inside a bar
  std::int64_t first_ending_fill = 0;  // the bar's fill where the first ending began
  const auto move = [&](std::int64_t room) {
    x += room;
    if (outside_32_bits(x)) {
      error = kTooLongMessage;
      return false;
    }
    end = static_cast<std::int32_t>(x);
    return true;
  };
  // A sign of its own before the next piece.
  const auto sign_inside_bar = [&](std::uint8_t marks) {
    if (!move(repeat_sign_room(marks))) return;
    const RepeatSign sign{static_cast<std::int32_t>(x - repeat_sign_offset(marks)), pieces_out,
                          kNoBarLine, marks};
    if (!sink.repeat(sign)) stopped = true;
  };

  for (std::size_t i = from; i < score.elements.size() && !stopped && !error; ++i) {
    if (!sink.element_start(i, fill, x, bar_number, spacing ? &*spacing : nullptr)) break;
    const Element& element = score.elements[i];
    const std::int64_t d = element_eighths(element);
    const bool note = element.is_note != 0;
    bool restyled_end = false;  // this element's end mark is on its last bar line
    if (repeats) {
      const std::uint8_t before = i > 0 ? score.elements[i - 1].volta : 0;
      if (element.volta == 1 && before != 1) first_ending_fill = fill;
      if (element.volta == 2 && before == 1 && pending_end) {
        // A first ending short of its bar (the upbeat completes it after the jump): its repeat
        // sign is a bar line, and the second ending's time starts where the first one's did.
        if (!move(kRepeatEndLead)) break;
        if (!sink.bar_line(static_cast<std::int32_t>(x)) ||
            !sink.repeat({static_cast<std::int32_t>(x), pieces_out, bar_number, kRepeatEnd})) {
          stopped = true;
          break;
        }
        after_bar_line = true;
        last_bar_pen = static_cast<std::int32_t>(x);
        if (!move(kBarLineAdvance)) break;
        ++bar_number;
        fill = first_ending_fill;
        pending_end = false;
      }
      const bool start = (element.repetice & kRepeatStart) != 0;
      if (start && after_bar_line) {
        // Where a bar begins, the bar line before it turns into the sign.
        if (!sink.repeat({last_bar_pen, pieces_out, bar_number - 1, kRepeatStart})) {
          stopped = true;
          break;
        }
        if (!move(kRepeatStartAfter)) break;
      } else if (start || pending_end) {
        sign_inside_bar(
            static_cast<std::uint8_t>((start ? kRepeatStart : 0) | (pending_end ? kRepeatEnd : 0)));
        if (stopped || error) break;
      }
      pending_end = false;
    }
    Piece piece;
    piece.element = static_cast<std::uint32_t>(i);
    piece.vyska = element.vyska;
    piece.note = note;
    const Spelling spelling = note ? spell_in_key(element.vyska, accidentals.fifths()) : Spelling{};
    piece.shown = spelling.shown;
    bool first_piece = true;
    std::int64_t left = 0;  // pieces of this element still to come

    const auto segment = [&](std::int64_t eighths) {
      return each_value(eighths, note, [&](const Value& v) {
        piece.pen = static_cast<std::int32_t>(x);
        piece.bar = bar_number;
        piece.value = v.value;
        piece.dotted = v.dotted;
        piece.tie_next = note && --left > 0;
        piece.accidental =
            note ? accidentals.next(spelling, bar_number, first_piece) : Accidental::none;
        if (first_piece && spacing) {
          x += spacing->room_before(element, piece);
          if (outside_32_bits(x)) {
            error = kTooLongMessage;
            return false;
          }
          piece.pen = static_cast<std::int32_t>(x);
        }
        first_piece = false;
        if (!sink.piece(piece)) {
          stopped = true;
          return false;
        }
        ++pieces_out;
        after_bar_line = false;
        x = piece.end();
        if (outside_32_bits(x)) {
          error = kTooLongMessage;
          return false;
        }
        end = static_cast<std::int32_t>(x);
        return true;
      });
    };
    // `closes`: the element ends at this bar line, which its end mark turns into the sign.
    const auto bar_line = [&](bool closes) {
      const bool restyle = repeats && closes && (element.repetice & kRepeatEnd) != 0;
      if (restyle && !move(kRepeatEndLead)) return false;
      if (!sink.bar_line(static_cast<std::int32_t>(x)) ||
          (restyle &&
           !sink.repeat({static_cast<std::int32_t>(x), pieces_out, bar_number, kRepeatEnd}))) {
        stopped = true;
        return false;
      }
      restyled_end = restyle;
      after_bar_line = true;
      last_bar_pen = static_cast<std::int32_t>(x);
      x += kBarLineAdvance;
      ++bar_number;
      if (outside_32_bits(x)) {
        error = kTooLongMessage;
        return false;
      }
      end = static_cast<std::int32_t>(x);
      return true;
    };

    const auto pieces_and_bar_lines = [&] {
      if (fill + d < bar) {
        left = value_count(d, note);
        segment(d);
        fill += d;
        return;
      }
      // The element reaches the bar line: complete the bar, then whole bars, then the rest.
      const std::int64_t first = bar - fill;
      const std::int64_t rest = d - first;
      const std::int64_t whole_bars = (rest - rest % bar) / bar;
      fill = rest % bar;
      left = value_count(first, note) + value_count(fill, note);
      left += whole_bars * value_count(bar, note);
      if (!segment(first) || !bar_line(whole_bars == 0 && fill == 0)) return;
      bool going = true;
      for (std::int64_t b = 0; b < whole_bars && going; ++b)
        going = segment(bar) && bar_line(b + 1 == whole_bars && fill == 0);
      if (going) segment(fill);
    };
    pieces_and_bar_lines();
    if (repeats && (element.repetice & kRepeatEnd) != 0 && !restyled_end && !stopped && !error) {
      if (!after_bar_line) {
        pending_end = true;
      } else if (!sink.repeat({last_bar_pen, pieces_out, bar_number - 1, kRepeatEnd})) {
        stopped = true;  // an element of no length after a bar line: the line turns
      }
    }
  }
  // A repeat that ends the score inside a bar.
  if (pending_end && !stopped && !error) sign_inside_bar(kRepeatEnd);
  // The last syllable or chord may reach past the last note: the strip goes on to its end.
  if (spacing && !stopped && !error) {
    const double text_end =
        std::max(spacing->syllable_right().value_or(0.0), spacing->chord_right().value_or(0.0));
    if (text_end > end && text_end < std::numeric_limits<std::int32_t>::max())
      end = static_cast<std::int32_t>(std::ceil(text_end));
  }
  return error;
}

// The brackets over runs of elements with the same ending number, over pieces [from, to), where
// no run goes on over either edge.
std::vector<Ending> endings_of(const Score& score, const Cut& cut, std::size_t from,
                               std::size_t to) {
  std::vector<Ending> endings;
  const auto& pieces = cut.pieces;
  for (std::size_t f = from; f < to;) {
    const std::uint8_t number = score.elements[pieces[f].element].volta;
    std::size_t l = f;
    while (l + 1 < to && score.elements[pieces[l + 1].element].volta == number &&
           pieces[l + 1].element - pieces[l].element <= 1)
      ++l;
    if (number != 0) {
      Ending e;
      e.first = static_cast<std::uint32_t>(f);
      e.last = static_cast<std::uint32_t>(l);
      e.number = number;
      e.closed = number == 1;
      if (pieces[f].bar > 0 && (f == 0 || pieces[f - 1].bar < pieces[f].bar))
        e.left_bar_line = pieces[f].bar - 1;
      if (pieces[l].bar < cut.bar_lines.size() &&
          (l + 1 == pieces.size() || pieces[l + 1].bar > pieces[l].bar))
        e.right_bar_line = pieces[l].bar;
      endings.push_back(e);
    }
    f = l + 1;
  }
  return endings;
}

std::vector<Ending> endings_of(const Score& score, const Cut& cut) {
  return endings_of(score, cut, 0, cut.pieces.size());
}

// What a pass draws for one piece: its image, dot, tie to the next and ledger line.
std::size_t items_of(const Piece& p) {
  return 1 + (p.dotted ? 1 : 0) + (p.tie_next ? 1 : 0) +
         (p.note && has_ledger_line(p.shown) ? 1 : 0);
}

// What a pass draws for a repeat sign: thick lines of a few strokes each, thin lines and dots.
constexpr std::size_t kRepeatItems = 16;

struct Counter {
  std::size_t items = 0;
  bool element_start(std::size_t, std::int64_t, std::int64_t, std::uint32_t, const SongSpacing*) {
    return true;
  }
  bool piece(const Piece& p) {
    items += items_of(p);
    ++pieces;
    return items <= kMaxDrawnItems;
  }
  bool bar_line(std::int32_t) {
    ++items;
    ++bar_lines;
    return items <= kMaxDrawnItems;
  }
  bool repeat(const RepeatSign&) {
    items += kRepeatItems;
    return items <= kMaxDrawnItems;
  }
  std::size_t pieces = 0;
  std::size_t bar_lines = 0;
};

[[noreturn]] void throw_too_many_items() {
  throw RenderError("Skladba je příliš složitá, nelze ji vykreslit: měla by více než " +
                    std::to_string(kMaxDrawnItems) + " kreslených prvků");
}

struct Collector {
  Cut& cut;
  bool element_start(std::size_t, std::int64_t, std::int64_t, std::uint32_t, const SongSpacing*) {
    return true;
  }
  bool piece(const Piece& p) {
    cut.pieces.push_back(p);
    return true;
  }
  bool bar_line(std::int32_t pen) {
    cut.bar_lines.push_back(pen);
    return true;
  }
  // An end and a start on one bar line are one sign.
  bool repeat(const RepeatSign& sign) {
    if (sign.bar_line != kNoBarLine && !cut.repeats.empty() &&
        cut.repeats.back().bar_line == sign.bar_line)
      cut.repeats.back().marks |= sign.marks;
    else
      cut.repeats.push_back(sign);
    return true;
  }
};

}  // namespace

std::int32_t repeat_sign_room(std::uint8_t marks) {
  switch (marks & (kRepeatStart | kRepeatEnd)) {
    case kRepeatStart:
      return 275;
    case kRepeatEnd:
      return 180;
    default:
      return 293;
  }
}

std::int32_t repeat_sign_offset(std::uint8_t marks) {
  switch (marks & (kRepeatStart | kRepeatEnd)) {
    case kRepeatStart:
      return 275;
    case kRepeatEnd:
      return 120;
    default:
      return 253;
  }
}

std::int64_t Piece::end() const {
  if (note) return std::int64_t{pen} + nota_sirka(value, accidental);
  return std::int64_t{pen} + kRestAdvance + (dotted ? kRestDotAdvance : 0);
}

std::int64_t element_eighths(const Element& element) {
  // Durations are whole numbers of eighths within 16 bits; anything else is a broken model.
  if (!std::isfinite(element.delka) || std::fabs(element.delka) > 1e9f) {
    throw RenderError("Neplatná délka noty nebo pomlky");
  }
  return static_cast<std::int64_t>(element.delka);
}

Cut cut_partial(const Score& score) {
  // Counted first, so a refused score takes no memory and a kept one is reserved at once.
  Counter counter;
  std::int32_t end = 0;
  walk(score, counter, end);
  const std::size_t fixed =
      1 + static_cast<std::size_t>(time_signature_pictures(score.takt, score.jednotka)) +
      static_cast<std::size_t>(std::min(std::abs(int{score.tonina}), 7)) + 5;
  if (counter.items > kMaxDrawnItems) throw_too_many_items();
  Cut cut;
  cut.time = {score.takt, score.jednotka};
  cut.tonina = score.tonina;
  cut.predtakt = score.predtakt;
  cut.pieces.reserve(counter.pieces);
  cut.bar_lines.reserve(counter.bar_lines);
  Collector collector{cut};
  cut.error = walk(score, collector, cut.end);
  cut.drawn_items = counter.items + fixed;
  const bool repeats = has_repeats(score);
  const bool song_text = has_song_text(score);
  cut.song_text = song_text;
  cut.repeat_marks = repeats;
  if (repeats) {
    cut.endings = endings_of(score, cut);
    cut.drawn_items += 4 * cut.endings.size();  // the line, two hooks, the number
  }
  if (song_text) {
    cut.marks = song_marks(score.elements, cut.pieces);
    for (const SongMark& m : cut.marks) {
      (m.chord ? cut.has_chords : cut.has_syllables) = true;
      cut.drawn_items += 1 + (m.hyphen ? 1 : 0) + (m.extended ? 1 : 0);
    }
    if (cut.drawn_items > kMaxDrawnItems) throw_too_many_items();
  }
  return cut;
}

std::int32_t cut_end(const Score& score) {
  Counter counter;
  std::int32_t end = 0;
  walk(score, counter, end);
  if (counter.items > kMaxDrawnItems) throw_too_many_items();
  return end;
}

void check_cut(const Score& score) {
  Counter counter;
  std::int32_t end = 0;
  const std::optional<std::string> error = walk(score, counter, end);
  if (counter.items > kMaxDrawnItems) throw_too_many_items();
  if (error) throw RenderError(*error);
}

namespace {

// A counter that hands each piece on as it goes.
struct Forward : Counter {
  const std::function<void(const Piece&)>& each;
  explicit Forward(const std::function<void(const Piece&)>& f) : each(f) {}
  bool piece(const Piece& p) {
    if (!Counter::piece(p)) return false;
    each(p);
    return true;
  }
};

}  // namespace

void each_piece(const Score& score, const std::function<void(const Piece&)>& piece) {
  if (has_song_text(score)) throw std::invalid_argument("each_piece: a score with words or chords");
  Forward forward(piece);
  std::int32_t end = 0;
  const std::optional<std::string> error = walk(score, forward, end);
  if (forward.items > kMaxDrawnItems) throw_too_many_items();
  if (error) throw RenderError(*error);
}

namespace {

// Whether piece k of a cut starts its element at the start of a bar, right after the element
// before it: there a walk starts afresh (the bar empty, no sign yet in it).
bool opens_bar(const std::vector<Piece>& pieces, std::size_t k) {
  if (k == 0 || k >= pieces.size()) return false;
  const Piece& p = pieces[k];
  const Piece& before = pieces[k - 1];
  return before.bar != p.bar && before.element + 1 == p.element;
}

// The pieces, bar lines and repeat signs of a walk from a bar's start up to the first element at
// or after `settled` that opens a bar, opened one in the old cut too (found by `old_opening`) and
// is where the walk may stop (`may_stop`).
struct Recutter {
  std::size_t settled = 0;
  std::function<std::optional<std::size_t>(std::size_t)> old_opening;  // new element to piece
  std::function<bool(std::size_t element, std::size_t old_piece, std::int64_t x,
                     const SongSpacing* spacing)>
      may_stop;
  std::vector<Piece> pieces;
  std::vector<std::int32_t> bar_lines;
  std::vector<RepeatSign> repeats;
  std::size_t repeat_calls = 0;
  std::size_t items = 0;
  std::optional<std::size_t> synced_piece;  // the old piece the walk met again
  std::size_t synced_element = 0;
  std::int64_t synced_x = 0;
  std::uint32_t synced_bar = 0;

  bool element_start(std::size_t i, std::int64_t fill, std::int64_t x, std::uint32_t bar,
                     const SongSpacing* spacing) {
    if (i < settled || fill != 0 || pieces.empty() || pieces.back().bar == bar) return true;
    const std::optional<std::size_t> old = old_opening(i);
    if (!old || !may_stop(i, *old, x, spacing)) return true;
    synced_piece = old;
    synced_element = i;
    synced_x = x;
    synced_bar = bar;
    return false;
  }
  bool piece(const Piece& p) {
    pieces.push_back(p);
    items += items_of(p);
    return items <= kMaxDrawnItems;
  }
  bool bar_line(std::int32_t pen) {
    bar_lines.push_back(pen);
    ++items;
    return items <= kMaxDrawnItems;
  }
  bool repeat(const RepeatSign& sign) {
    ++repeat_calls;
    items += kRepeatItems;
    Collector{scratch}.repeat(sign);  // merged as the whole cut merges them
    return items <= kMaxDrawnItems;
  }
  Cut scratch;  // holds the repeat signs while they are merged
};

// The calls to a sink's repeat() that made a sign: an end and a start on one bar line are two.
std::size_t calls_of(const RepeatSign& sign) {
  return sign.bar_line != kNoBarLine && sign.marks == (kRepeatStart | kRepeatEnd) ? 2 : 1;
}

std::size_t items_of(const SongMark& m) { return 1 + (m.hyphen ? 1 : 0) + (m.extended ? 1 : 0); }

// Replaces v[from, to) by `with`; the index after the new part.
template <class V, class W>
std::size_t splice(V& v, std::size_t from, std::size_t to, const W& with) {
  const std::size_t n = std::min(to - from, with.size());
  std::copy_n(with.begin(), n, v.begin() + static_cast<std::ptrdiff_t>(from));
  if (with.size() > n) {
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(from + n),
             with.begin() + static_cast<std::ptrdiff_t>(n), with.end());
  } else {
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(from + n),
            v.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return from + with.size();
}

std::size_t first_ending_at(const std::vector<Ending>& endings, std::size_t piece) {
  return static_cast<std::size_t>(
      std::lower_bound(endings.begin(), endings.end(), piece,
                       [](const Ending& en, std::size_t p) { return en.first < p; }) -
      endings.begin());
}

// Where the syllables and chords on pieces before `piece` end, as a walk's spacing has them then.
std::pair<std::optional<double>, std::optional<double>> texts_end_before(const Cut& cut,
                                                                         std::size_t piece) {
  std::optional<double> syllable, chord;
  bool syllables = cut.has_syllables, chords = cut.has_chords;
  auto m = static_cast<std::size_t>(
      std::lower_bound(cut.marks.begin(), cut.marks.end(), piece,
                       [](const SongMark& mark, std::size_t p) { return mark.piece < p; }) -
      cut.marks.begin());
  while (m > 0 && (syllables || chords)) {
    const SongMark& mark = cut.marks[--m];
    if (mark.chord && chords) {
      chord = SongSpacing::chord_end(mark, cut.pieces[mark.piece]);
      chords = false;
    } else if (!mark.chord && syllables) {
      syllable = SongSpacing::syllable_end(mark, cut.pieces[mark.piece]);
      syllables = false;
    }
  }
  return {syllable, chord};
}

std::size_t first_mark_at(const std::vector<SongMark>& marks, std::size_t piece) {
  return static_cast<std::size_t>(
      std::lower_bound(marks.begin(), marks.end(), piece,
                       [](const SongMark& mark, std::size_t p) { return mark.piece < p; }) -
      marks.begin());
}

std::size_t first_sign_at(const std::vector<RepeatSign>& signs, std::size_t piece) {
  return static_cast<std::size_t>(
      std::lower_bound(signs.begin(), signs.end(), piece,
                       [](const RepeatSign& s, std::size_t p) { return s.piece < p; }) -
      signs.begin());
}

}  // namespace

std::optional<Recut> recut(Cut& cut, const Score& score, std::size_t first, std::size_t removed,
                           std::size_t inserted) {
  std::vector<Piece>& old = cut.pieces;
  if (cut.error || old.size() < 2) return std::nullopt;
  if (cut.time != TimeSignature{score.takt, score.jednotka} || cut.tonina != score.tonina ||
      cut.predtakt != score.predtakt)
    return std::nullopt;
  if (first + inserted > score.elements.size()) return std::nullopt;
  const std::vector<Element>& e = score.elements;
  // What the score before held, and what the new elements bring.
  WalkMarks marks{cut.song_text, cut.repeat_marks};
  for (std::size_t i = first; i < first + inserted; ++i) {
    marks.song = marks.song || !e[i].text.empty();
    marks.repeats = marks.repeats || e[i].repetice != 0 || e[i].volta != 0;
  }
  const bool marked = marks.song || marks.repeats;
  // A bar's start the walk may start or stop at: nothing of a repeat carried over its bar line
  // (an end that turns it, a first ending going on, whose start the second one's time takes).
  const auto clean = [&](std::size_t i) {
    if (!marks.repeats) return true;
    const Element& before = e[i - 1];
    return (before.repetice & kRepeatEnd) == 0 && !(before.volta == 1 && e[i].volta == 1);
  };
  // The walk starts at the last element at or before the first changed one that opens a bar.
  const auto by_element = [](const Piece& p, std::size_t el) { return p.element < el; };
  std::size_t k = static_cast<std::size_t>(
      std::lower_bound(old.begin(), old.end(), first, by_element) - old.begin());
  if (k >= old.size()) k = old.size() - 1;
  while (k > 0 && !(opens_bar(old, k) && old[k].element <= first && clean(old[k].element))) --k;
  // At k = 0 the walk starts at the score's start, upbeat and all.
  WalkStart start;
  if (k > 0) {
    const std::int32_t line = cut.bar_lines[old[k].bar - 1];
    start = {old[k].element, std::int64_t{line} + kBarLineAdvance,
             old[k].bar,     static_cast<std::uint32_t>(k),
             line,           std::nullopt,
             std::nullopt};
    if (marks.song) std::tie(start.syllable_right, start.chord_right) = texts_end_before(cut, k);
  }

  Recutter sink;
  // A marked score stops one element past the change, where the element before is the old one.
  sink.settled = first + inserted + (marked ? 1 : 0);
  sink.old_opening = [&](std::size_t el) -> std::optional<std::size_t> {
    const std::size_t e_old = el - inserted + removed;
    const auto j =
        static_cast<std::size_t>(std::lower_bound(old.begin() + static_cast<std::ptrdiff_t>(k),
                                                  old.end(), e_old, by_element) -
                                 old.begin());
    if (j < old.size() && old[j].element == e_old && opens_bar(old, j)) return j;
    return std::nullopt;
  };
  sink.may_stop = [&](std::size_t el, std::size_t j, std::int64_t x, const SongSpacing* spacing) {
    if (!clean(el)) return false;
    if (spacing == nullptr) return true;
    // The texts before it end as far before the bar's start in both cuts.
    const auto [syllable, chord] = texts_end_before(cut, j);
    const std::int64_t old_x = std::int64_t{cut.bar_lines[old[j].bar - 1]} + kBarLineAdvance;
    // Where no syllable (or chord) comes after it, where the last one ended does not matter.
    const auto same = [&](std::optional<double> now, std::optional<double> before, bool chords) {
      if (now.has_value() == before.has_value() &&
          (!now || *now - static_cast<double>(x) == *before - static_cast<double>(old_x)))
        return true;
      if (!(chords ? cut.has_chords : cut.has_syllables)) return true;
      for (std::size_t m = first_mark_at(cut.marks, j); m < cut.marks.size(); ++m)
        if (cut.marks[m].chord == chords) return false;
      return true;
    };
    return same(spacing->syllable_right(), syllable, false) &&
           same(spacing->chord_right(), chord, true);
  };
  std::int32_t end = 0;
  if (walk(score, sink, end, k > 0 ? &start : nullptr, &marks))
    return std::nullopt;  // a pen left the 32-bit range
  if (sink.items > kMaxDrawnItems) return std::nullopt;

  const std::size_t old_to = sink.synced_piece.value_or(old.size());
  const std::uint32_t first_bar = k > 0 ? old[k].bar : 0;
  const std::size_t old_bars_to =
      sink.synced_piece ? old[old_to].bar : static_cast<std::size_t>(cut.bar_lines.size());
  // The signs, syllables and chords the walk made again, in the old cut.
  const std::size_t signs_from = first_sign_at(cut.repeats, k);
  const std::size_t signs_to =
      sink.synced_piece ? first_sign_at(cut.repeats, old_to) : cut.repeats.size();
  // Syllables from the last one before the walk (a "_" after it holds it over), else from k.
  std::size_t marks_piece = k;
  const std::size_t marks_at_k = first_mark_at(cut.marks, k);
  if (cut.has_syllables) {
    for (std::size_t m = marks_at_k; m-- > 0;) {
      if (cut.marks[m].chord) continue;
      marks_piece = cut.marks[m].piece;
      break;
    }
  }
  const std::size_t marks_from = first_mark_at(cut.marks, marks_piece);
  const std::size_t marks_to =
      sink.synced_piece ? first_mark_at(cut.marks, old_to) : cut.marks.size();
  // The last syllable the old part ended with: what it was hyphened and held over to after it.
  std::optional<SongMark> last_old;
  std::optional<std::size_t> last_old_at;
  for (std::size_t m = marks_to; m-- > marks_from;) {
    if (cut.marks[m].chord) continue;
    last_old = cut.marks[m];
    last_old_at = m;
    break;
  }

  // What the replaced part drew, to keep the count of drawn items.
  std::size_t old_items = old_bars_to - first_bar;
  for (std::size_t i = k; i < old_to; ++i) old_items += items_of(old[i]);
  for (std::size_t i = signs_from; i < signs_to; ++i)
    old_items += kRepeatItems * calls_of(cut.repeats[i]);
  for (std::size_t i = marks_from; i < marks_to; ++i) old_items += items_of(cut.marks[i]);
  std::size_t items = cut.drawn_items - old_items + sink.items;

  std::int64_t pen_shift = 0;
  std::int64_t bar_shift = 0;
  const auto element_shift =
      static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(removed);
  if (sink.synced_piece) {
    const std::int64_t old_x = std::int64_t{cut.bar_lines[old[old_to].bar - 1]} + kBarLineAdvance;
    pen_shift = sink.synced_x - old_x;
    bar_shift = std::int64_t{sink.synced_bar} - old[old_to].bar;
    const std::int64_t new_end = cut.end + pen_shift;
    if (new_end > std::numeric_limits<std::int32_t>::max() ||
        new_end < std::numeric_limits<std::int32_t>::min())
      return std::nullopt;
  }
  // The endings the change may reach: from the one that runs into the walk's start to the one
  // that runs out of where it stopped.
  std::size_t endings_from_piece = k, endings_to_piece = old_to;
  std::size_t endings_from = cut.endings.size(), endings_to = 0;
  for (std::size_t i = 0; i < cut.endings.size(); ++i) {
    const Ending& en = cut.endings[i];
    if (std::size_t{en.last} + 1 < k || en.first > old_to) continue;
    endings_from = std::min(endings_from, i);
    endings_to = std::max(endings_to, i + 1);
    endings_from_piece = std::min<std::size_t>(endings_from_piece, en.first);
    endings_to_piece = std::max<std::size_t>(endings_to_piece, std::size_t{en.last} + 1);
  }
  if (endings_from > endings_to) endings_from = endings_to = first_ending_at(cut.endings, k);

  // The most the new endings, syllables and chords can draw: refused before anything changes.
  {
    const std::size_t new_pieces = k + sink.pieces.size() + (old.size() - old_to);
    const std::size_t endings_span = endings_to_piece - endings_from_piece + sink.pieces.size();
    const std::size_t marks_span = std::min(new_pieces, k - marks_piece + sink.pieces.size());
    std::size_t most = items;
    if (marks.repeats) most += 4 * endings_span;
    if (marks.song) most += 2 * 3 * marks_span;
    if (most > kMaxDrawnItems) return std::nullopt;
  }

  // Pieces: the new ones in place of the old, then what follows moved along.
  const std::size_t moved_from = splice(old, k, old_to, sink.pieces);
  const std::size_t lines_from = splice(cut.bar_lines, first_bar, old_bars_to, sink.bar_lines);
  const auto piece_shift =
      static_cast<std::int64_t>(moved_from) - static_cast<std::int64_t>(old_to);
  if (pen_shift != 0 || bar_shift != 0 || element_shift != 0) {
    for (std::size_t i = moved_from; i < old.size(); ++i) {
      Piece& p = old[i];
      p.pen = static_cast<std::int32_t>(p.pen + pen_shift);
      p.bar = static_cast<std::uint32_t>(p.bar + bar_shift);
      p.element = static_cast<std::uint32_t>(p.element + element_shift);
    }
  }
  if (pen_shift != 0)
    for (std::size_t i = lines_from; i < cut.bar_lines.size(); ++i)
      cut.bar_lines[i] = static_cast<std::int32_t>(cut.bar_lines[i] + pen_shift);
  const auto moved_bar_line = [&](std::uint32_t line) {
    return line == kNoBarLine ? line : static_cast<std::uint32_t>(line + bar_shift);
  };

  // Repeat signs.
  const std::size_t signs_moved = splice(cut.repeats, signs_from, signs_to, sink.scratch.repeats);
  for (std::size_t i = signs_moved; i < cut.repeats.size(); ++i) {
    RepeatSign& sign = cut.repeats[i];
    sign.pen = static_cast<std::int32_t>(sign.pen + pen_shift);
    sign.piece = static_cast<std::uint32_t>(sign.piece + piece_shift);
    sign.bar_line = moved_bar_line(sign.bar_line);
  }

  // Endings, found again over the pieces they may cover.
  if (marks.repeats) {
    const std::size_t to =
        static_cast<std::size_t>(static_cast<std::int64_t>(endings_to_piece) + piece_shift);
    const std::vector<Ending> found = endings_of(score, cut, endings_from_piece, to);
    items = items - 4 * (endings_to - endings_from) + 4 * found.size();
    const std::size_t endings_moved = splice(cut.endings, endings_from, endings_to, found);
    for (std::size_t i = endings_moved; i < cut.endings.size(); ++i) {
      Ending& en = cut.endings[i];
      en.first = static_cast<std::uint32_t>(en.first + piece_shift);
      en.last = static_cast<std::uint32_t>(en.last + piece_shift);
      en.left_bar_line = moved_bar_line(en.left_bar_line);
      en.right_bar_line = moved_bar_line(en.right_bar_line);
    }
  }

  // Syllables and chords.
  if (marks.song) {
    std::vector<SongMark> fresh;
    const std::size_t new_to = sink.synced_piece ? moved_from : old.size();
    append_song_marks(e, old, marks_piece, new_to, fresh, marks_from);
    const auto mark_shift =
        static_cast<std::int64_t>(fresh.size()) - static_cast<std::int64_t>(marks_to - marks_from);
    std::optional<std::size_t> last_new;
    for (std::size_t m = fresh.size(); m-- > 0;) {
      if (fresh[m].chord) continue;
      last_new = m;
      break;
    }
    // The syllable the new part ends with is hyphened on to the one the old part's was (the
    // walk stops only where the texts before end alike, or where no syllable follows), and held
    // over the "_" notes after the walk that held the old one over; when the old part had none
    // (the score's first syllable), over those it finds.
    if (last_new && sink.synced_piece) {
      SongMark& mark = fresh[*last_new];
      if (last_old) {
        if (last_old->next != *last_old_at)
          mark.next =
              static_cast<std::uint32_t>(static_cast<std::int64_t>(last_old->next) + mark_shift);
        if (last_old->extend_to >= old_to) {
          mark.extend_to = static_cast<std::uint32_t>(last_old->extend_to + piece_shift);
          mark.extended = true;
        }
      } else {
        // The "_" element whose pieces it is held over.
        std::uint32_t holding = std::numeric_limits<std::uint32_t>::max();
        for (std::size_t p = new_to; p < old.size(); ++p) {
          const std::uint32_t el = old[p].element;
          if (old[p - 1].element != el)
            holding = old[p].note && e[el].text.slabika() == "_"
                          ? el
                          : std::numeric_limits<std::uint32_t>::max();
          if (holding == el) {
            mark.extend_to = static_cast<std::uint32_t>(p);
            mark.extended = true;
          }
        }
      }
    }
    for (const SongMark& m : fresh) items += items_of(m);
    bool syllables = false, chords = false;
    for (const SongMark& m : fresh) (m.chord ? chords : syllables) = true;
    const std::size_t marks_moved = splice(cut.marks, marks_from, marks_to, fresh);
    for (std::size_t i = marks_moved; (piece_shift != 0 || mark_shift != 0) && i < cut.marks.size();
         ++i) {
      SongMark& m = cut.marks[i];
      m.piece = static_cast<std::uint32_t>(m.piece + piece_shift);
      m.extend_to = static_cast<std::uint32_t>(m.extend_to + piece_shift);
      // A chord's next is its own piece, a syllable's the next syllable's mark.
      m.next = static_cast<std::uint32_t>(m.next + (m.chord ? piece_shift : mark_shift));
    }
    const auto any = [&](bool chord) {
      return std::any_of(cut.marks.begin(), cut.marks.end(),
                         [chord](const SongMark& m) { return m.chord == chord; });
    };
    cut.has_syllables = syllables || (cut.has_syllables && any(false));
    cut.has_chords = chords || (cut.has_chords && any(true));
  }
  cut.end = sink.synced_piece ? static_cast<std::int32_t>(cut.end + pen_shift) : end;
  cut.drawn_items = items;
  cut.song_text = marks.song;
  cut.repeat_marks = marks.repeats;
  return Recut{k, moved_from};
}

bool CutInParts::applies(const Score& score) {
  return !has_song_text(score) && !has_repeats(score);
}

CutInParts::CutInParts(const Score& score, Cut& into) : score_(score), cut_(into) {
  if (score.jednotka != 2 && score.jednotka != 4 && score.jednotka != 8)
    throw RenderError("Neplatné taktové označení");
  if (bar_eighths(score) == 0) throw RenderError("Neplatná délka taktu 0");
  cut_ = Cut{};
  cut_.time = {score.takt, score.jednotka};
  cut_.tonina = score.tonina;
  cut_.predtakt = score.predtakt;
  cut_.end = static_cast<std::int32_t>(first_pen(score.tonina, score.takt, score.jednotka));
}

template <class Until>
void CutInParts::cut_on(Until until) {
  if (done_) return;
  struct Sink {
    Cut& cut;
    std::size_t& items;
    Until& until;
    std::size_t first_piece;
    std::optional<Next> stop;
    bool element_start(std::size_t i, std::int64_t fill, std::int64_t x, std::uint32_t bar,
                       const SongSpacing*) {
      // A stretch ends only where a bar begins with an element of its own, as a walk may start.
      if (fill != 0 || cut.pieces.size() == first_piece || cut.pieces.back().bar == bar ||
          !until(x, cut.pieces.size() - first_piece))
        return true;
      stop = Next{i, x, bar};
      return false;
    }
    bool piece(const Piece& p) {
      cut.pieces.push_back(p);
      items += items_of(p);
      return items <= kMaxDrawnItems;
    }
    bool bar_line(std::int32_t pen) {
      cut.bar_lines.push_back(pen);
      ++items;
      return items <= kMaxDrawnItems;
    }
    bool repeat(const RepeatSign&) { return true; }  // a plain score has none
  };
  // Room for the rest at the rate so far, so a long score is not moved again and again.
  const std::size_t cut_so_far = started_ ? next_.element : 0;
  if (cut_so_far >= 256) {
    const double left = static_cast<double>(score_.elements.size() - cut_so_far) /
                        static_cast<double>(cut_so_far) * 1.02;
    const auto room = [left](auto& v) {
      const auto want = v.size() + static_cast<std::size_t>(static_cast<double>(v.size()) * left);
      if (want > v.capacity()) v.reserve(want + 64);
    };
    room(cut_.pieces);
    room(cut_.bar_lines);
  }
  Sink sink{cut_, items_, until, cut_.pieces.size(), std::nullopt};
  WalkStart start;
  start.element = next_.element;
  start.x = next_.x;
  start.bar = next_.bar;
  start.pieces = static_cast<std::uint32_t>(cut_.pieces.size());
  if (!cut_.bar_lines.empty()) start.last_bar_pen = cut_.bar_lines.back();
  const WalkMarks plain;  // a score CutInParts applies to has none
  std::int32_t end = cut_.end;
  cut_.error = walk(score_, sink, end, started_ ? &start : nullptr, &plain);
  started_ = true;
  cut_.end = end;
  if (items_ > kMaxDrawnItems) {
    done_ = true;
    throw_too_many_items();
  }
  if (sink.stop && !cut_.error) {
    next_ = *sink.stop;
    return;
  }
  done_ = true;
  const std::size_t fixed =
      1 + static_cast<std::size_t>(time_signature_pictures(score_.takt, score_.jednotka)) +
      static_cast<std::size_t>(std::min(std::abs(int{score_.tonina}), 7)) + 5;
  cut_.drawn_items = items_ + fixed;
}

void CutInParts::cut_to_pen(std::int64_t pen) {
  cut_on([pen](std::int64_t x, std::size_t) { return x >= pen; });
}

void CutInParts::cut_pieces(std::size_t pieces) {
  cut_on([pieces](std::int64_t, std::size_t made) { return made >= pieces; });
}

Cut cut_into_bars(const Score& score) {
  Cut cut = cut_partial(score);
  if (cut.error) throw RenderError(*cut.error);
  return cut;
}

}  // namespace ruvy
