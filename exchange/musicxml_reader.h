#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "score/reader.h"

namespace ruvy::exchange {

// A MusicXML document (score-partwise or score-timewise) read as a melody: the first part, its
// first voice, notes and rests in order, tied notes joined, pitches spelled with sharps, the bar
// length from the first measure. What the score cannot hold is refused naming the measure;
// what it only leaves out is listed in one message. Never throws for bad input.
ReadResult read_musicxml_text(std::string_view xml);

// The same from a file (.musicxml or .xml).
ReadResult read_musicxml_file(const std::string& path);

// The name of the document's root element, read no further than it; empty when there is none.
std::string root_name(std::string_view xml_head);
// The same from a stream read in pieces, no further than the root or the piece that reaches
// `limit` bytes.
std::string root_name(std::istream& in, std::size_t limit);

}  // namespace ruvy::exchange
