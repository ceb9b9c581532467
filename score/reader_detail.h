#pragma once

#include <optional>
#include <string_view>

#include "score/reader.h"

// For tests and the fuzzer only: the reader's two ways through a document.
namespace ruvy::detail {

// The plain form read without the XML parser; nothing when the document is not in it, or when
// the reader would say anything about it (a skipped node, a refusal).
std::optional<ReadResult> read_plain(std::string_view xml);

// The same document through expat, whatever form it has.
ReadResult read_with_expat(std::string_view xml);

}  // namespace ruvy::detail
