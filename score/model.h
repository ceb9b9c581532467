#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/pitch.h"

namespace ruvy {

// One note or rest. Durations count eighths; a slot the reader skipped stays all zero.
struct Element {
  float delka = 0;  // always a whole number of eighths
  std::int32_t is_note = 0;
  std::int16_t vyska = 0;  // pitch code: 2 * diatonic steps above low C, + 1 for a sharp

  friend bool operator==(const Element&, const Element&) = default;
};

// The score as read from a file and changed by the editing commands.
struct Score {
  std::int16_t takt = 4;  // beats per bar: the time signature's upper number
  std::vector<Element> elements;
  std::int16_t min_vyska = 50;  // lowest pitch among the notes; 50 when there are none
  std::int32_t max_vyska = 0;   // highest pitch among the notes; 0 when there are none
  std::int8_t tonina = 0;       // key signature in fifths: 1 to 7 sharps, -1 to -7 flats
  std::int8_t jednotka = 4;     // the beat: 2 halves, 4 quarters, 8 eighths (the lower number)

  friend bool operator==(const Score&, const Score&) = default;
};

// A bar's length in eighths.
inline std::int64_t bar_eighths(const Score& score) {
  return score.jednotka > 0 ? std::int64_t{score.takt} * 8 / score.jednotka : 0;
}

// The `takt` attribute: "N/4" with N from 1 to 32767 (any bar length the program saved), "N/8"
// and "N/2" with N from 1 to 32, in plain decimal digits.
struct TimeSignature {
  std::int16_t beats = 4;
  std::int8_t unit = 4;
  friend bool operator==(const TimeSignature&, const TimeSignature&) = default;
};
inline constexpr int kMaxSignatureBeats = 32;
std::optional<TimeSignature> read_time_signature(std::string_view text);

}  // namespace ruvy
