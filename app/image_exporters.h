#pragma once

#include "app/cli.h"

// PNG at the screen's scale, painted and encoded by the program itself without Qt: the same
// pixels as the window's. Magnified pictures, and scores whose glyph files only Qt can paint,
// go to the paint module instead.
namespace ruvy::app {

void write_grey_png_export(const cli::ExportJob& job, ByteSink& out);

}  // namespace ruvy::app
