#pragma once
// The sound tests' scores (tests/melody.h) and the soundfont they play through.
#include "tests/melody.h"

namespace ruvy::test {

// The soundfont of timgm6mb-soundfont, which the set-up installs.
inline constexpr const char* kSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

using ruvy::testing::note;
using ruvy::testing::rest;
using ruvy::testing::score_of;
using ruvy::testing::with_unit;

}  // namespace ruvy::test
