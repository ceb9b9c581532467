#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "score/model.h"
#include "score/pitch_counts.h"

namespace ruvy {

// What an edit changed in a score, kept small for a long undo history of a long score: an edit
// that moves pitches and nothing else keeps one pitch step (or one step per element when they
// differ), any other edit the elements that differ, and every edit the header fields.
class ScoreDelta {
 public:
  // What a step changes: elements [first, first + removed) become [first, first + inserted);
  // `drawing` when a header field the drawing depends on changes too.
  struct Change {
    std::size_t first = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    bool drawing = false;
  };

  ScoreDelta(const Score& before, const Score& after);
  // The edit that makes elements [first, first + removed) of `before` into `inserted` and its
  // pitch bounds into `bounds`, and changes nothing else: made from those elements alone,
  // without a copy of the score. It is the step the whole copy gives, except that where equal
  // elements stand side by side it may take another of them for the one removed or inserted.
  static ScoreDelta of_range(const Score& before, std::size_t first, std::size_t removed,
                             std::vector<Element> inserted, PitchBounds bounds);

  bool empty() const { return empty_; }  // the two scores are equal
  void apply(Score& before) const;       // turns before into after
  void revert(Score& after) const;       // turns after into before
  std::size_t memory_bytes() const;      // what the delta holds beyond its own size
  Change forward() const;                // what apply changes
  Change backward() const;               // what revert changes

 private:
  struct Header {
    std::int16_t takt = 0;
    std::int16_t min_vyska = 0;
    std::int32_t max_vyska = 0;
    std::int8_t tonina = 0;
    std::int8_t jednotka = 4;
    std::string nazev;
    std::string autor;
    std::int16_t predtakt = 0;
    std::int16_t tempo = 0;
    friend bool operator==(const Header&, const Header&) = default;
  };
  ScoreDelta() = default;
  static Header header(const Score& score) {
    return {score.takt,  score.min_vyska, score.max_vyska, score.tonina, score.jednotka,
            score.nazev, score.autor,     score.predtakt,  score.tempo};
  }
  static void put(Score& score, const Header& h);
  void replace(Score& score, const std::vector<Element>& old_side,
               const std::vector<Element>& new_side) const;
  void step_pitches(Score& score, bool forward) const;
  // Keeps elements [prefix_, b_end) of `b` against [prefix_, a_end) of `a` in the smaller form.
  template <class Before, class After>
  void keep(const Before& b, std::size_t b_end, const After& a, std::size_t a_end);

  Header before_;
  Header after_;
  bool empty_ = false;
  std::size_t prefix_ = 0;  // elements before the first that differs
  bool pitches_only_ = false;
  // Pitch form: `count_` elements from `prefix_`, each moved by `step_` or by its own entry of
  // `steps_`, in 16-bit wrapping arithmetic so that going back is exact.
  std::size_t count_ = 0;
  std::uint16_t step_ = 0;
  std::vector<std::uint16_t> steps_;
  // Element form: the differing elements of each side.
  std::vector<Element> removed_;
  std::vector<Element> inserted_;
};

}  // namespace ruvy
