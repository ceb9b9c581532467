#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/reader.h"

namespace ruvy::exchange {

// An ABC tune read as a melody: the first tune of the file, or the one whose X: number is
// `tune` (of tunes that share it, the one after `repeat` others of that number). Its header gives
// the title, the author, the meter, the unit length, the key (a mode as its major) and the tempo;
// its body the notes and rests, ties joined, accidentals held to the bar's end, repeats and two
// endings, chord symbols and the first verse of its w: words. What the score cannot hold is refused
// naming the file's line; what it only leaves out is listed in one message. Never throws for bad
// input.
ReadResult read_abc_text(std::string_view text, std::optional<int> tune = std::nullopt,
                         std::size_t repeat = 0);

// The same from a file.
ReadResult read_abc_file(const std::string& path, std::optional<int> tune = std::nullopt,
                         std::size_t repeat = 0);

// A tune of a tune book: its X: number and its first title (empty without T:).
struct AbcTune {
  int number = 0;
  std::string title;
  friend bool operator==(const AbcTune&, const AbcTune&) = default;
};
// The tunes of an ABC document in their order, as read_abc_text finds them.
std::vector<AbcTune> abc_tunes(std::string_view text);

// Whether a document's start reads as ABC: after blank and comment lines, an X: field.
bool looks_like_abc(std::string_view head);

}  // namespace ruvy::exchange
