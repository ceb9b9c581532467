#pragma once

#include <filesystem>

#include "app/qt_module.h"

namespace ruvy::app {

// The Qt module of the application folder, loaded on first use and kept. Throws
// std::runtime_error with the Czech message to print when it cannot be loaded.
const QtModule& qt_module(const std::filesystem::path& app_dir);

// An exporter row's writer for a format the Qt module writes: `Format` is its --format name.
template <const char* Format>
void through_qt(const cli::ExportJob& job, ByteSink& out) {
  qt_module(job.app_dir).exporter(Format)(job, out);
}

}  // namespace ruvy::app
