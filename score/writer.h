#pragma once

#include <string>

#include "score/model.h"

namespace ruvy {

// The document text of the score in the written form (CR LF between lines, none after the last).
std::string sestav_xml(const Score& score);

}  // namespace ruvy
