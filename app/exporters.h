#pragma once

#include <span>

#include "app/cli.h"

namespace ruvy::app {

// Every format --export writes, by extension. A new format is one row in exporters.cpp: its
// extension, its --format name, a line of help, whether it needs Qt, and the function that
// writes it into the sink it is given. A format that needs Qt or FluidSynth is written in a
// module (app/qt_module.cpp, app/sound_module.cpp): its row's functions are through_qt or
// through_sound (app/modules.h).
std::span<const cli::Exporter> exporters();

}  // namespace ruvy::app
