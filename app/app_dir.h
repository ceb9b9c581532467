#pragma once

#include <filesystem>
#include <string_view>

namespace ruvy::app {

// The folder the running program file lives in, with every symbolic link resolved: the glyph
// images lie beside the real program, wherever it was started from. `argv0` is the fallback
// where /proc is not mounted. Throws std::filesystem::filesystem_error when neither works.
std::filesystem::path application_folder(std::string_view argv0 = {});

}  // namespace ruvy::app
