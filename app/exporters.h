#pragma once

#include <memory>
#include <span>

#include "app/cli.h"

namespace ruvy::app {

// Every format --export writes, by extension. A new format is one row in exporters.cpp: its
// extension, its --format name, a line of help, whether it needs Qt, and the function that
// writes it into the sink it is given.
std::span<const cli::Exporter> exporters();

// The Qt application the drawing exporters need: no screen (offscreen unless a platform is
// chosen), and Qt's own messages kept off standard error. Lives as long as the returned handle.
std::shared_ptr<void> start_qt(int& argc, char** argv);

}  // namespace ruvy::app
