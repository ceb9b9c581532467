#pragma once

#include <string>
#include <string_view>

namespace ruvy::exchange {

// A title as both formats can carry it: valid UTF-8 without control characters. File names on
// Linux may hold any bytes; what cannot be written is dropped.
std::string printable_title(std::string_view text);

}  // namespace ruvy::exchange
