// The window on a screen of device-pixel ratio 2: the view is the strip drawn at scale 2, the
// glyphs their vector twins, as sharp as the lines.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <string>

#include "tests/support/scripted_dialogs.h"
#include "tests/ui/strip.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_window.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;

class HiDpiWindowTest : public testing::UiTest {
 protected:
  void SetUp() override {
    // Before the application object exists; every test of this program runs at ratio 2.
    qputenv("QT_SCALE_FACTOR", "2");
    testing::UiTest::SetUp();
  }
};

QImage grab(const frmMain& window) {
  const QPixmap shot = window.picruvy()->grab();
  EXPECT_EQ(shot.devicePixelRatio(), 2.0);
  return testing::grey(shot.toImage());
}

TEST_F(HiDpiWindowTest, TheViewIsTheStripDrawnAtScaleTwo) {
  // Values, sharps, ledger lines, a rest, a dot and notes cut at the bar line with their ties.
  std::string children;
  for (int i = 0; i < 8; ++i)
    children += R"(<nota delka="1" vyska="C"/><nota delka="2" vyska="fis"/>)"
                R"(<nota delka="0.5" vyska="h"/><nota delka="0.5" vyska="cis"/>)"
                R"(<pomlka delka="1"/><nota delka="4" vyska="a"/><nota delka="1.5" vyska="e"/>)";
  const fs::path file = write_score("score.xml", testing::score_xml(children));
  ScriptedDialogs dialogs;
  frmMain window(dialogs, app_dir_.string());
  ASSERT_TRUE(window.start_up(file.string()));
  window.show();
  QApplication::processEvents();

  // The view is the --scale 2 PNG the command line exports.
  const QImage strip = testing::exported_png(file, 2);
  ASSERT_GT(strip.width(), 4 * 617);
  const QImage first = grab(window);
  ASSERT_EQ(first.size(), QSize(2 * 617, 2 * 137));
  EXPECT_TRUE(first == strip.copy(0, 0, 2 * 617, 2 * 137));

  for (const int value : {window.scroll()->maximum() / 2, window.scroll()->maximum()}) {
    window.scroll()->setValue(value);
    EXPECT_TRUE(grab(window) == strip.copy(2 * value, 0, 2 * 617, 2 * 137)) << "at " << value;
  }

  // Sharp glyphs, not blown-up bitmaps: the clef at ratio 2 is not the one at ratio 1 doubled.
  const QImage once = testing::exported_png(file, 1);
  const QImage blown = once.copy(0, 0, 40, 137).scaled(80, 274);
  const QImage clef = strip.copy(0, 0, 80, 274);
  int unlike = 0;
  for (int y = 0; y < 274; ++y)
    for (int x = 0; x < 80; ++x)
      unlike += std::abs(qGray(clef.pixel(x, y)) - qGray(blown.pixel(x, y))) > 24;
  EXPECT_GT(unlike, 50);
}

}  // namespace
}  // namespace ruvy
