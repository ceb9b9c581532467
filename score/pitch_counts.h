#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "score/model.h"

namespace ruvy {

// The lowest and highest pitch code among a score's notes, as recompute_bounds gives them.
struct PitchBounds {
  std::int16_t min_vyska = Score{}.min_vyska;
  std::int32_t max_vyska = Score{}.max_vyska;
  friend bool operator==(const PitchBounds&, const PitchBounds&) = default;
};

// How many notes a score has at each pitch code: kept along with the score as elements come and
// go, it gives the exact bounds after an edit in the time of the elements it changed, with no
// pass over the score.
class PitchCounts {
 public:
  PitchCounts();
  explicit PitchCounts(std::span<const Element> elements);

  void add(const Element& element);
  void remove(const Element& element);  // an element add() took
  void add(std::span<const Element> elements);
  void remove(std::span<const Element> elements);

  PitchBounds bounds() const;
  std::size_t notes() const { return notes_; }

 private:
  static constexpr std::size_t kCodes = 1 << 16;
  static std::size_t slot(std::int16_t vyska) {
    return static_cast<std::size_t>(static_cast<std::int32_t>(vyska) + 32768);
  }
  // A bit per code that has notes, and a bit per word of those that is not zero.
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint64_t> occupied_;
  std::array<std::uint64_t, kCodes / 64 / 64> words_{};
  std::size_t notes_ = 0;
};

}  // namespace ruvy
