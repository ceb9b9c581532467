#pragma once

#include <span>

#include "app/cli.h"

namespace ruvy::app {

// Every format --export writes, by extension. A new format is one row in exporters.cpp: its
// extension, its --format name, a line of help, the function that writes it into the sink it is
// given, the check run before anything is written, and its name in the window's export dialog.
std::span<const cli::Exporter> exporters();

}  // namespace ruvy::app
