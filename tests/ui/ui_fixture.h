#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/files.h"

namespace ruvy::testing {

namespace fs = std::filesystem;

// A score with the given children under a root of bar length `takt`.
inline std::string score_xml(const std::string& children, const std::string& takt = "4/4") {
  return "<skladba takt=\"" + takt + "\">" + children + "</skladba>";
}

// `n` quarter notes on G, as a score's children.
inline std::string quarters(int n) {
  std::string children;
  for (int i = 0; i < n; ++i) children += R"(<nota delka="1" vyska="G"/>)";
  return children;
}

// The widgets need an application object; one lives for the whole test program.
inline void ensure_app() {
  static int argc = 1;
  static char name[] = "ruvy-ui-test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

// Runs `answer` on the modal dialog as soon as it is up.
inline void when_shown(std::function<void(QWidget*)> answer) {
  QTimer::singleShot(0, [answer] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    answer(modal);
  });
}

// A scratch folder with a copy of the built application folder's glyph images and their vector
// twins, so a test can take one away.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_app();
    ASSERT_TRUE(tmp_.isValid());
    root_ = fs::path(tmp_.path().toStdString());
    app_dir_ = root_ / "app";
    const fs::path built(RUVY_APP_DIR);
    ASSERT_TRUE(fs::exists(built / "klic.bmp")) << "glyph images missing in " << built;
    fs::create_directories(app_dir_);
    fs::copy_file(built / "klic.bmp", app_dir_ / "klic.bmp");
    fs::copy_file(built / "klic.svg", app_dir_ / "klic.svg");
    for (const char* folder : {"takty", "ruvy", "pomlky", "znaky"})
      fs::copy(built / folder, app_dir_ / folder, fs::copy_options::recursive);
  }

  fs::path write_score(const std::string& name, const std::string& xml) {
    const fs::path file = root_ / name;
    write_bytes(file, xml);
    return file;
  }

  QTemporaryDir tmp_;
  fs::path root_;
  fs::path app_dir_;
};

}  // namespace ruvy::testing
