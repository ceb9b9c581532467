#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "app/cli.h"

namespace ruvy::app {

// The writer of one --export format, and its check before anything is written.
using ExportWrite = void (*)(const cli::ExportJob& job, ByteSink& out);
using ExportPrepare = void (*)(const cli::ExportJob& job);

// The exporters that still draw with Qt (SVG, magnified PNG) live in a module beside the
// program, loaded only by a run that writes one of them, so other runs never load Qt.
struct PaintModule {
  // What the exporters need of Qt; lives as long as the returned handle.
  std::shared_ptr<void> (*start_qt)(int& argc, char** argv);
  // By --format name; null for a name it does not have.
  ExportWrite (*write)(std::string_view format);
};

// The module's file name in the application folder, and the function it exports.
inline constexpr char kPaintModuleFile[] = "ruvy-paint.so";
inline constexpr char kPaintModuleEntry[] = "ruvy_paint_module";

// Loaded on first use and kept. Throws std::runtime_error with the Czech message to print when
// the module cannot be loaded.
const PaintModule& paint_module(const std::filesystem::path& app_dir);
// Loads the paint module and starts what its exporters need of Qt, once per run.
void start_paint_module(const std::filesystem::path& app_dir);

// Exporter rows' functions for formats the module writes: `Format` is the --format name.
template <const char* Format>
void through_qt(const cli::ExportJob& job, ByteSink& out) {
  paint_module(job.app_dir).write(Format)(job, out);
}

}  // namespace ruvy::app

extern "C" const ruvy::app::PaintModule* ruvy_paint_module();
