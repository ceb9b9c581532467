#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/cli.h"

namespace ruvy::app {

// The writer of one --export format.
using ExportWrite = void (*)(const cli::ExportJob& job, ByteSink& out);

// Everything that needs Qt (the window and the exporters that draw with Qt) lives in a module
// beside the program, loaded only by a run that needs it: batch runs never load Qt's libraries.
struct QtModule {
  // The window program (see ui/startup.h).
  int (*run_window)(int& argc, char** argv, const std::string& app_dir,
                    const std::optional<std::string>& score_path);
  // The Qt application the drawing exporters need; lives as long as the returned handle.
  std::shared_ptr<void> (*start_qt)(int& argc, char** argv);
  // A Qt exporter by its --format name; null when the module has none of that name.
  ExportWrite (*exporter)(std::string_view format);
};

// The module's file name in the application folder, and the function it exports.
inline constexpr char kQtModuleFile[] = "ruvy-qt.so";
inline constexpr char kQtModuleEntry[] = "ruvy_qt_module";

}  // namespace ruvy::app

extern "C" const ruvy::app::QtModule* ruvy_qt_module();
