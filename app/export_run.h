#pragma once

#include <iosfwd>

#include "app/cli.h"

namespace ruvy::cli {

// Whether --export names a file type the program can write (.png or .svg).
bool export_format_known(const Options& options);

// The whole --export run: load_and_edit, the --save write when asked for, then the score drawn
// as the window draws it and written to the --export file. Needs no display: without a Qt
// platform chosen it runs offscreen. Returns the exit status; every message goes to `err`.
int run_export(const Options& options, int& argc, char** argv, std::ostream& err);

}  // namespace ruvy::cli
