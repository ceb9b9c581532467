#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "score/model.h"
#include "score/reader.h"

namespace ruvy::exchange {

// The score as compressed MusicXML (.mxl): a zip archive of the MusicXML of to_musicxml with its
// container. Throws RenderError for a score that cannot be cut into bars, and
// std::runtime_error (msg::kCannotPack) when the archive cannot be made.
std::string to_mxl(const Score& score, std::string_view title = {});

// How far one member of an .mxl archive of `archive_bytes` may inflate: 512 times the archive,
// at least 64 MiB, at most 2 GiB. MusicXML packs to a tenth or so, the program's own most
// repetitive scores to about a three-hundredth; a zip bomb to a thousandth. to_mxl refuses a
// score whose archive would be over it, so every archive written reads back.
std::uint64_t mxl_member_limit(std::uint64_t archive_bytes);

// A compressed MusicXML file (.mxl) read as read_musicxml_text reads one: the score named by
// META-INF/container.xml, or else the first MusicXML file in the archive.
ReadResult read_mxl(const std::string& path);

}  // namespace ruvy::exchange
