#pragma once

#include <string>
#include <string_view>

#include "score/model.h"

namespace ruvy {

// The document text of the score in the written form (CR LF between lines, none after the last).
std::string sestav_xml(const Score& score);

// Text as XML writes it and a reader gives it back exactly, in an attribute or as content: the
// markup characters and the white space an attribute's normalisation would turn into spaces as
// references. Control characters XML 1.0 cannot hold at all are left out.
void append_xml_escaped(std::string& out, std::string_view text);

}  // namespace ruvy
