#pragma once

#include <span>

#include "app/cli.h"

namespace ruvy::app {

// Every format --export writes, by extension. A new format is one row in exporters.cpp: its
// extension, its --format name, a line of help, whether it needs Qt, and the function that
// writes it into the sink it is given. A format that needs Qt is written in the paint module
// (app/paint_module.cpp): its row's function is through_qt (app/modules.h).
std::span<const cli::Exporter> exporters();

}  // namespace ruvy::app
