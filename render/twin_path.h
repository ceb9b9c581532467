#pragma once

#include <string>

namespace ruvy {

// The file of a glyph image's vector twin: the same path with ".svg" for its extension. Every
// backend that draws twins finds them by this one rule.
inline std::string twin_path(const std::string& image_path) {
  const auto slash = image_path.find_last_of('/');
  const auto dot = image_path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return image_path + ".svg";
  return image_path.substr(0, dot) + ".svg";
}

}  // namespace ruvy
