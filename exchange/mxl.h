#pragma once

#include <string>
#include <string_view>

#include "score/model.h"
#include "score/reader.h"

namespace ruvy::exchange {

// The score as compressed MusicXML (.mxl): a zip archive of the MusicXML of to_musicxml with its
// container. Throws RenderError for a score that cannot be cut into bars, and
// std::runtime_error (msg::kCannotPack) when the archive cannot be made.
std::string to_mxl(const Score& score, std::string_view title = {});

// A compressed MusicXML file (.mxl) read as read_musicxml_text reads one: the score named by
// META-INF/container.xml, or else the first MusicXML file in the archive.
ReadResult read_mxl(const std::string& path);

}  // namespace ruvy::exchange
