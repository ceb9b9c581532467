#pragma once

#include "app/cli.h"

// The pictures of the strip, drawn by the program itself without Qt: PNG at any scale through
// cairo (the window's pixels at that device-pixel ratio), encoded by the png layer; SVG by its
// own writer.
namespace ruvy::app {

void write_png_export(const cli::ExportJob& job, ByteSink& out);
// Refuses a picture too wide to write, before anything is written.
void prepare_png_export(const cli::ExportJob& job, const std::string& path);
void write_svg_export(const cli::ExportJob& job, ByteSink& out);

}  // namespace ruvy::app
