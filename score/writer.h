#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "score/model.h"

namespace ruvy {

// The document text of the score in the written form (CR LF between lines, none after the last).
std::string sestav_xml(const Score& score);

class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;  // what(): "Nelze uložit soubor <path>"
};

// Writes the text to a temporary file beside `path`, then renames it over `path`:
// an existing file is either wholly replaced or left as it was. Throws SaveError.
void write_file_atomic(const std::string& path, std::string_view text);

}  // namespace ruvy
