#pragma once
// The exchange tests' scratch folders and files (tests/files.h).
#include "tests/files.h"

namespace ruvy::exchange::test {

using ruvy::testing::read_bytes;
using ruvy::testing::ScratchDir;
using ruvy::testing::write_bytes;

}  // namespace ruvy::exchange::test
