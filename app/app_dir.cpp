#include "app/app_dir.h"

#include <system_error>

namespace ruvy::app {

std::filesystem::path application_folder(std::string_view argv0) {
  std::error_code ec;
  // The kernel's link already points at the real file, past any symbolic links.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) return exe.parent_path();
  return std::filesystem::canonical(std::filesystem::path(argv0)).parent_path();
}

std::optional<std::filesystem::path> find_application_folder(std::string_view argv0,
                                                             std::ostream& err) {
  try {
    return application_folder(argv0);
  } catch (const std::filesystem::filesystem_error&) {
    err << "Nelze zjistit složku programu\n";
    return std::nullopt;
  }
}

}  // namespace ruvy::app
