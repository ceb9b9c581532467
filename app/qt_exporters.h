#pragma once

#include "app/cli.h"

// The exporters that draw with Qt, in the Qt module: a Qt application must exist before they
// run.
namespace ruvy::app {

void write_png_export(const cli::ExportJob& job, ByteSink& out);
void write_svg_export(const cli::ExportJob& job, ByteSink& out);
void write_pdf_export(const cli::ExportJob& job, ByteSink& out);

}  // namespace ruvy::app
