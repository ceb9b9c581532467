#pragma once

#include <filesystem>

#include "app/qt_module.h"

namespace ruvy::app {

// The modules of the application folder, each loaded on first use and kept. Throw
// std::runtime_error with the Czech message to print when the module cannot be loaded.
const QtModule& qt_module(const std::filesystem::path& app_dir);
const QtModule& paint_module(const std::filesystem::path& app_dir);  // no run_window
// Loads the paint module and starts what its exporters need of Qt, once per run.
void start_paint_module(const std::filesystem::path& app_dir);

// Exporter rows' functions for formats a module writes: `Format` is the --format name.
template <const char* Format>
void through_qt(const cli::ExportJob& job, ByteSink& out) {
  paint_module(job.app_dir).exporters.write(Format)(job, out);
}

}  // namespace ruvy::app
