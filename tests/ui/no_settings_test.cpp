// The program keeps no settings: its file dialogs leave nothing in the user's configuration
// folder. Each test runs in a process of its own (ctest), with a scratch home set before Qt
// reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFileDialog>
#include <cstdlib>
#include <filesystem>

#include "tests/ui/ui_fixture.h"
#include "ui/qt_dialogs.h"
#include "ui/quiet_qt.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;

class NoSettings : public ::testing::Test {
 protected:
  fs::path home =
      fs::path(::testing::TempDir()) /
      ("ruvy-home-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
       "-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(home);
    fs::create_directories(home / "config");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(home); }

  // Opens and closes a save dialog and an open dialog in the scratch home.
  void use_the_dialogs() {
    testing::ensure_app();
    for (const bool save : {true, false}) {
      FileRequest request;
      request.folder = home.string();
      auto dialog = make_file_dialog(request, save, nullptr);
      dialog->show();
      dialog->reject();
    }
  }

  std::size_t files_under_home() const {
    std::size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home))
      n += entry.is_directory() ? 0 : 1;
    return n;
  }
};

TEST_F(NoSettings, TheFileDialogsWriteNothing) {
  keep_no_settings();
  use_the_dialogs();
  EXPECT_EQ(files_under_home(), 0u);
  EXPECT_TRUE(fs::is_empty(home / "config"));
}

// What the test above guards against: left to itself, Qt's dialog writes its history.
TEST_F(NoSettings, LeftToItselfQtWritesTheDialogHistory) {
  use_the_dialogs();
  EXPECT_TRUE(fs::exists(home / "config" / "QtProject.conf"));
}

}  // namespace
}  // namespace ruvy
