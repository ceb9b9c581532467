#pragma once

#include <string_view>

namespace ruvy {

// The single-byte encodings Czech score files often come in, beyond those the XML parser knows
// (UTF-8, UTF-16, ISO-8859-1, US-ASCII): windows-1250 and ISO-8859-2, under their usual names
// in any letter case. The code points of bytes 0x80 to 0xFF (bytes below are ASCII); -1 for a
// byte the encoding does not define. Null for an encoding not known here.
const int* legacy_encoding_high_half(std::string_view name);

}  // namespace ruvy
