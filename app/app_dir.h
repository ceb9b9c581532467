#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

namespace ruvy::app {

// The folder the running program file lives in, with every symbolic link resolved: the glyph
// images lie beside the real program, wherever it was started from. `argv0` is the fallback
// where /proc is not mounted. Throws std::filesystem::filesystem_error when neither works.
std::filesystem::path application_folder(std::string_view argv0 = {});

// The same for the command line: nullopt after telling `err` that the folder cannot be found.
std::optional<std::filesystem::path> find_application_folder(std::string_view argv0,
                                                             std::ostream& err);

}  // namespace ruvy::app
