#include "app/qt_loader.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace ruvy::app {

const QtModule& qt_module(const std::filesystem::path& app_dir) {
  static const QtModule* loaded = nullptr;
  if (loaded) return *loaded;
  const std::string file = (app_dir / kQtModuleFile).string();
  const auto fail = [&](const char* why) {
    throw std::runtime_error("Nelze načíst část programu pro okno a obrázky " + file + ": " +
                             (why ? why : "neznámá chyba"));
  };
  // Never closed: Qt keeps state (and threads) of its own until the program ends.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) fail(dlerror());
  using Entry = const QtModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kQtModuleEntry));
  if (!entry) fail(dlerror());
  loaded = entry();
  return *loaded;
}

}  // namespace ruvy::app
