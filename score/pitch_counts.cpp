/*
 * Tallies notes per pitch code under a two-level bitmap, so that finding the extremes never walks
 * the 65536 counters. Adding and removing keep counters and both bitmap levels in step, and
 * bounds() reads only the bitmaps. Rests are ignored throughout.
 */
#include "score/pitch_counts.h"

#include <bit>

namespace ruvy {

PitchCounts::PitchCounts() : counts_(kCodes), occupied_(kCodes / 64) {}

PitchCounts::PitchCounts(std::span<const Element> elements) : PitchCounts() { add(elements); }

void PitchCounts::add(const Element& element) {
  if (element.is_note == 0) return;
  const std::size_t s = slot(element.vyska);
  if (counts_[s]++ == 0) {
    occupied_[s / 64] |= std::uint64_t{1} << (s % 64);
    // Code 26 has slot 32794: bit 26 of occupied_[512], which is bit 0 of words_[8].
    words_[s / 4096] |= std::uint64_t{1} << (s / 64 % 64);
  }
  ++notes_;
}

void PitchCounts::remove(const Element& element) {
  if (element.is_note == 0) return;
  const std::size_t s = slot(element.vyska);
  if (--counts_[s] == 0) {
    occupied_[s / 64] &= ~(std::uint64_t{1} << (s % 64));
    // The upper bit stands for 64 codes, so it may go only once the last of them is empty.
    if (occupied_[s / 64] == 0) words_[s / 4096] &= ~(std::uint64_t{1} << (s / 64 % 64));
  }
  --notes_;
}

void PitchCounts::add(std::span<const Element> elements) {
  for (const Element& e : elements) add(e);
}

void PitchCounts::remove(std::span<const Element> elements) {
  for (const Element& e : elements) remove(e);
}

PitchBounds PitchCounts::bounds() const {
  // Without notes no bit is set, and the scans would leave both ends at slot 0, code -32768.
  if (notes_ == 0) return {};
  std::size_t low = 0, high = 0;
  for (std::size_t w = 0; w < words_.size(); ++w) {
    if (words_[w] == 0) continue;
    const std::size_t word = w * 64 + static_cast<std::size_t>(std::countr_zero(words_[w]));
    low = word * 64 + static_cast<std::size_t>(std::countr_zero(occupied_[word]));
    break;
  }
  for (std::size_t w = words_.size(); w-- > 0;) {
    if (words_[w] == 0) continue;
    const std::size_t word = w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(words_[w]));
    high = word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(occupied_[word]));
    break;
  }
  return {static_cast<std::int16_t>(static_cast<std::int32_t>(low) - 32768),
          static_cast<std::int32_t>(high) - 32768};
}

}  // namespace ruvy
