#include "score/model.h"

#include <limits>

namespace ruvy {

std::optional<TimeSignature> read_time_signature(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view unit = text.substr(slash + 1);
  if (unit != "4" && unit != "8" && unit != "2") return std::nullopt;
  text = text.substr(0, slash);
  if (text.empty()) return std::nullopt;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
  }
  if (n < 1 || (unit != "4" && n > kMaxSignatureBeats)) return std::nullopt;
  return TimeSignature{static_cast<std::int16_t>(n), static_cast<std::int8_t>(unit[0] - '0')};
}

}  // namespace ruvy
