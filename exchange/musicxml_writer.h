#pragma once

#include <string>
#include <string_view>

#include "exchange/text_sink.h"
#include "score/model.h"

namespace ruvy::exchange {

// The score as MusicXML 4.0 (score-partwise, one part, uncompressed). Bars and notes are the
// pieces of the drawing: each drawn value a note, cut at the bar lines, tied as drawn.
// `title`, when not empty, becomes the work title. Throws RenderError for a score that cannot
// be cut into bars.
void write_musicxml(const Score& score, std::string_view title, const TextSink& sink);

// The same as one string.
std::string to_musicxml(const Score& score, std::string_view title = {});

}  // namespace ruvy::exchange
