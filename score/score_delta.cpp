#include "score/score_delta.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace ruvy {

ScoreDelta::ScoreDelta(const Score& before, const Score& after)
    : before_(header(before)), after_(header(after)) {
  const auto& b = before.elements;
  const auto& a = after.elements;
  const std::size_t shorter = std::min(b.size(), a.size());
  while (prefix_ < shorter && b[prefix_] == a[prefix_]) ++prefix_;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix_ && b[b.size() - 1 - suffix] == a[a.size() - 1 - suffix])
    ++suffix;
  const std::size_t b_end = b.size() - suffix;
  const std::size_t a_end = a.size() - suffix;
  empty_ = b.size() == a.size() && prefix_ == b.size() && before_ == after_;
  keep(b, b_end, a, a_end);
}

template <class Before, class After>
void ScoreDelta::keep(const Before& b, std::size_t b_end, const After& a, std::size_t a_end) {
  const auto step = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(a[i].vyska) -
                                      static_cast<std::uint16_t>(b[i].vyska));
  };
  pitches_only_ = b_end == a_end;
  bool one_step = true;
  if (pitches_only_ && prefix_ < b_end) step_ = step(prefix_);
  for (std::size_t i = prefix_; pitches_only_ && i < b_end; ++i) {
    pitches_only_ = b[i].delka == a[i].delka && b[i].is_note == a[i].is_note &&
                    b[i].text == a[i].text && b[i].repetice == a[i].repetice &&
                    b[i].volta == a[i].volta;
    one_step = one_step && step(i) == step_;
  }
  if (pitches_only_) {
    count_ = b_end - prefix_;
    if (!one_step) {
      steps_.reserve(count_);
      for (std::size_t i = prefix_; i < b_end; ++i) steps_.push_back(step(i));
    }
    return;
  }
  removed_.reserve(b_end - prefix_);
  for (std::size_t i = prefix_; i < b_end; ++i) removed_.push_back(b[i]);
  inserted_.reserve(a_end - prefix_);
  for (std::size_t i = prefix_; i < a_end; ++i) inserted_.push_back(a[i]);
}

ScoreDelta ScoreDelta::of_range(const Score& before, std::size_t first, std::size_t removed,
                                std::vector<Element> inserted, PitchBounds bounds) {
  ScoreDelta delta;
  delta.before_ = delta.after_ = header(before);
  delta.after_.min_vyska = bounds.min_vyska;
  delta.after_.max_vyska = bounds.max_vyska;
  const auto& elements = before.elements;
  first = std::min(first, elements.size());
  removed = std::min(removed, elements.size() - first);
  // Both sides as seen from the score's start, so the steps index them as the whole copy does.
  const auto* b = elements.data();
  const std::size_t b_size = first + removed;
  const std::size_t a_size = first + inserted.size();
  struct Shifted {
    const Element* data;
    std::size_t first;
    const Element& operator[](std::size_t i) const { return data[i - first]; }
  } const after{inserted.data(), first};
  std::size_t prefix = first;
  while (prefix < std::min(b_size, a_size) && b[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < std::min(b_size, a_size) - prefix &&
         b[b_size - 1 - suffix] == after[a_size - 1 - suffix])
    ++suffix;
  delta.prefix_ = prefix;
  delta.empty_ = prefix == b_size && b_size == a_size && delta.before_ == delta.after_;
  delta.keep(b, b_size - suffix, after, a_size - suffix);
  return delta;
}

void ScoreDelta::put(Score& score, const Header& h) {
  score.takt = h.takt;
  score.min_vyska = h.min_vyska;
  score.max_vyska = h.max_vyska;
  score.tonina = h.tonina;
  score.jednotka = h.jednotka;
  score.nazev = h.nazev;
  score.autor = h.autor;
  score.predtakt = h.predtakt;
  score.tempo = h.tempo;
}

void ScoreDelta::replace(Score& score, const std::vector<Element>& old_side,
                         const std::vector<Element>& new_side) const {
  auto& e = score.elements;
  const auto from = e.begin() + static_cast<std::ptrdiff_t>(prefix_);
  e.erase(from, from + static_cast<std::ptrdiff_t>(old_side.size()));
  e.insert(e.begin() + static_cast<std::ptrdiff_t>(prefix_), new_side.begin(), new_side.end());
}

void ScoreDelta::step_pitches(Score& score, bool forward) const {
  Element* e = score.elements.data() + prefix_;
  const auto moved = [forward](std::int16_t vyska, std::uint16_t step) {
    const auto v = static_cast<std::uint16_t>(vyska);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(forward ? v + step : v - step));
  };
  if (steps_.empty()) {
    for (std::size_t i = 0; i < count_; ++i) e[i].vyska = moved(e[i].vyska, step_);
  } else {
    for (std::size_t i = 0; i < count_; ++i) e[i].vyska = moved(e[i].vyska, steps_[i]);
  }
}

void ScoreDelta::apply(Score& score) const {
  if (pitches_only_)
    step_pitches(score, true);
  else
    replace(score, removed_, inserted_);
  put(score, after_);
}

void ScoreDelta::revert(Score& score) const {
  if (pitches_only_)
    step_pitches(score, false);
  else
    replace(score, inserted_, removed_);
  put(score, before_);
}

ScoreDelta::Change ScoreDelta::forward() const {
  Change change;
  change.first = prefix_;
  change.removed = pitches_only_ ? count_ : removed_.size();
  change.inserted = pitches_only_ ? count_ : inserted_.size();
  change.drawing = before_.takt != after_.takt || before_.jednotka != after_.jednotka ||
                   before_.tonina != after_.tonina || before_.predtakt != after_.predtakt;
  return change;
}

ScoreDelta::Change ScoreDelta::backward() const {
  Change change = forward();
  std::swap(change.removed, change.inserted);
  return change;
}

std::size_t ScoreDelta::memory_bytes() const {
  return steps_.capacity() * sizeof(std::uint16_t) +
         (removed_.capacity() + inserted_.capacity()) * sizeof(Element);
}

}  // namespace ruvy
