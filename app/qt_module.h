#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/cli.h"

namespace ruvy::app {

// The writer of one --export format, and its check before anything is written.
using ExportWrite = void (*)(const cli::ExportJob& job, ByteSink& out);
using ExportPrepare = void (*)(const cli::ExportJob& job);

// Exporters a module writes, by their --format names; null for a name it does not have.
struct ExporterModule {
  ExportWrite (*write)(std::string_view format);
  ExportPrepare (*prepare)(std::string_view format);
};

// Everything that needs Qt (the window and the exporters that draw with Qt) lives in a module
// beside the program, loaded only by a run that needs it: batch runs never load Qt's libraries.
// Loading: app/modules.h.
struct QtModule {
  // The window program (see ui/startup.h); its "Exportovat…" offers the formats of `exporters`.
  int (*run_window)(int& argc, char** argv, const std::string& app_dir,
                    const std::optional<std::string>& score_path,
                    std::span<const cli::Exporter> exporters);
  // The Qt application the drawing exporters need; lives as long as the returned handle.
  std::shared_ptr<void> (*start_qt)(int& argc, char** argv);
  ExporterModule exporters;
};

// The modules' file names in the application folder, and the functions they export.
inline constexpr char kQtModuleFile[] = "ruvy-qt.so";
inline constexpr char kQtModuleEntry[] = "ruvy_qt_module";
// The exporters that draw with Qt without the window's libraries: a QtModule without run_window.
inline constexpr char kPaintModuleFile[] = "ruvy-paint.so";

}  // namespace ruvy::app

extern "C" const ruvy::app::QtModule* ruvy_qt_module();
