#pragma once

#include "app/cli.h"

// The PDF pages: drawn by cairo, without Qt.
namespace ruvy::app {

void write_pdf_export(const cli::ExportJob& job, ByteSink& out);

}  // namespace ruvy::app
