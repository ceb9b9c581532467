#include "app/modules.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace ruvy::app {

namespace {

// Never closed: the libraries behind the module (Qt) keep state and threads of their
// own until the program ends.
template <class Module>
const Module& load(const std::filesystem::path& app_dir, const char* file_name,
                   const char* entry_name) {
  const std::string file = (app_dir / file_name).string();
  const auto fail = [&](const char* why) {
    throw std::runtime_error("Nelze načíst část programu " + file + ": " +
                             (why ? why : "neznámá chyba"));
  };
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) fail(dlerror());
  using Entry = const Module* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, entry_name));
  if (!entry) fail(dlerror());
  return *entry();
}

}  // namespace

const PaintModule& paint_module(const std::filesystem::path& app_dir) {
  static const PaintModule& module =
      load<PaintModule>(app_dir, kPaintModuleFile, kPaintModuleEntry);
  return module;
}

void start_paint_module(const std::filesystem::path& app_dir) {
  static const std::shared_ptr<void> qt = [&] {
    int argc = 0;
    char* argv[] = {nullptr};
    return paint_module(app_dir).start_qt(argc, argv);
  }();
}

}  // namespace ruvy::app
