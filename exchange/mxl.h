#pragma once

#include <string>
#include <string_view>

#include "score/model.h"

namespace ruvy::exchange {

// The score as compressed MusicXML (.mxl): a zip archive of the MusicXML of to_musicxml with its
// container. Throws RenderError for a score that cannot be cut into bars, and
// std::runtime_error (msg::kCannotPack) when the archive cannot be made.
std::string to_mxl(const Score& score, std::string_view title = {});

}  // namespace ruvy::exchange
