#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/model.h"

namespace ruvy {

struct ReadResult {
  Score score;
  // "Přeskakuji neplatný element <name>" for every skipped child, in document order.
  std::vector<std::string> messages;
  // Set when the file cannot be used: the message to show. `score` is then meaningless.
  std::optional<std::string> error;
  // Why, where it is known, in plain Czech, to be said after the message ("soubor neexistuje").
  std::string reason;

  bool ok() const { return !error.has_value(); }
};

// Reads a score file. Never throws for bad input; the failure travels in the result.
ReadResult nacti(const std::string& path);

// The same rules on a document held in memory.
ReadResult nacti_text(std::string_view xml);

}  // namespace ruvy
