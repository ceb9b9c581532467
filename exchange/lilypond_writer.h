#pragma once

#include <string>
#include <string_view>

#include "exchange/text_sink.h"
#include "score/model.h"

namespace ruvy::exchange {

// The score as LilyPond 2.24 input: one treble staff with the time signature, the pieces of the
// drawing as notes and rests in absolute pitch, ties across bar lines, a bar check at every bar
// line. `title`, when not empty, goes into the header. Throws RenderError for a score that
// cannot be cut into bars.
void write_lilypond(const Score& score, std::string_view title, const TextSink& sink);

// The same as one string.
std::string to_lilypond(const Score& score, std::string_view title = {});

}  // namespace ruvy::exchange
