// The window's audio output comes from a module loaded on the first playback.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sound/notes.h"
#include "tests/ui/window_fixture.h"
#include "ui/audio_output.h"

namespace ruvy {
namespace {

bool multimedia_loaded() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  EXPECT_NE(text.str().find("libQt6Core"), std::string::npos) << "no mappings read";
  return text.str().find("libQt6Multimedia") != std::string::npos;
}

class AudioModule : public testing::WindowTest {};

// One test, in this order: the library stays unloaded until the device is asked for.
TEST_F(AudioModule, TheWindowStartsWithoutQtMultimediaAndTheFirstDeviceLoadsIt) {
  open(R"(<nota delka="2" vyska="c"/>)");
  EXPECT_FALSE(multimedia_loaded());

  const auto device = open_audio_output(RUVY_APP_DIR);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->heard_frames(), 0);
  EXPECT_TRUE(multimedia_loaded());
}

TEST_F(AudioModule, AMissingModuleIsASoundErrorNamingIt) {
  try {
    open_audio_output(app_dir_);  // the scratch folder holds glyphs only
    FAIL() << "no error";
  } catch (const SoundError& error) {
    EXPECT_NE(std::string(error.what()).find((app_dir_ / "ruvy-audio.so").string()),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace ruvy
