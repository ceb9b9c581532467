#pragma once

#include <memory>
#include <string_view>

#include "app/cli.h"
#include "app/modules.h"

// The exporters that draw with Qt: in the paint module for the command line, and in the window
// program for its export.
namespace ruvy::app {

// By --format name; null for a name that is not one of them.
ExportWrite find_qt_exporter(std::string_view format);
// What a run does before its first Qt exporter (offscreen, Qt's messages off standard error).
std::shared_ptr<void> start_qt(int& argc, char** argv);

void write_png_export(const cli::ExportJob& job, ByteSink& out);
void write_svg_export(const cli::ExportJob& job, ByteSink& out);

}  // namespace ruvy::app
