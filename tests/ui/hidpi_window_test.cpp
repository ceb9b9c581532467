// The window on a screen of device-pixel ratio 2: the glyphs are their vector twins, drawn as
// sharp as the lines.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/glyph_twin.h"
#include "ui/main_window.h"
#include "ui/qt_canvas_items.h"
#include "ui/scripted_dialogs.h"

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

// One image item of the canvas and the file it was painted from.
struct Placed {
  QRect box;  // canvas pixels
  QImage bitmap;
};

TEST_F(HiDpiWindowTest, GrabAtRatioTwoIsTheTwinsDrawnDirectly) {
  // A sample of values, sharps, a ledger line, a rest, and a note cut at the bar line (dotted
  // half, tie, quarter).
  const fs::path file = write_score(
      "score.xml",
      testing::score_xml(R"(<nota delka="1" vyska="C"/><nota delka="2" vyska="fis"/>)"
                         R"(<nota delka="0.5" vyska="h"/><nota delka="0.5" vyska="cis"/>)"
                         R"(<pomlka delka="1"/><nota delka="4" vyska="a"/>)"));
  ScriptedDialogs dialogs;
  frmMain window(dialogs, app_dir_.string());
  ASSERT_TRUE(window.start_up(file.string()));
  window.show();
  const QPixmap grab = window.picruvy()->grab();
  ASSERT_EQ(grab.devicePixelRatio(), 2.0);
  const QImage shot = grab.toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(2 * 617, 2 * 137));

  // Lines, dots and ties lie over the glyphs: where they are, only missing ink counts.
  std::vector<QRect> drawn_over;
  std::vector<Placed> glyphs;
  window.canvas().for_each_item([&](const CanvasItem& item) {
    const QRect box(item.left, item.top, item.right - item.left, item.bottom - item.top);
    if (item.kind == CanvasItem::Kind::Image)
      glyphs.push_back({box, window.canvas().item_image(item)});
    else
      drawn_over.push_back(box.adjusted(-1, -1, 1, 1));
  });
  ASSERT_EQ(glyphs.size(), 9u);  // clef, time signature, six notes and a rest

  // Every glyph's file with its twin beside it, as the generator wrote them.
  std::vector<std::string> files;
  for (const char* rel : {"klic", "takty/4", "ruvy/2U", "ruvy/#4", "ruvy/1", "ruvy/#1", "pomlky/2",
                          "ruvy/4", "ruvy/2"})
    files.push_back((app_dir_ / rel).string());

  int compared_glyphs = 0;
  for (const Placed& g : glyphs) {
    if (!window.picruvy()->rect().intersects(g.box)) continue;
    // Which file: the one whose bitmap this is.
    std::string source;
    for (const std::string& f : files) {
      const QImage candidate(QString::fromStdString(f + ".bmp"));
      if (candidate.convertToFormat(QImage::Format_RGB32) ==
          g.bitmap.convertToFormat(QImage::Format_RGB32))
        source = f;
    }
    if (source.empty()) continue;  // a file the list leaves out
    SCOPED_TRACE(source + " at " + std::to_string(g.box.x()) + "," + std::to_string(g.box.y()));
    ++compared_glyphs;

    // The twin drawn directly at twice the size, and the bitmap blown up for contrast.
    QImage twin(g.box.size() * 2, QImage::Format_RGB32);
    twin.fill(Qt::white);
    {
      QSvgRenderer renderer(QString::fromStdString(source + ".svg"));
      ASSERT_TRUE(renderer.isValid());
      QPainter painter(&twin);
      renderer.render(&painter, QRectF(0, 0, twin.width(), twin.height()));
    }
    const QImage blown = g.bitmap.scaled(g.box.size() * 2).convertToFormat(QImage::Format_RGB32);

    // Lines, dots and ties only add ink, so every pixel is at least as dark as the twin; outside
    // them it is the twin's own.
    int lacking = 0, extra = 0, compared = 0, unlike_bitmap = 0;
    for (int y = 0; y < twin.height(); ++y) {
      for (int x = 0; x < twin.width(); ++x) {
        const int got = qGray(shot.pixel(2 * g.box.x() + x, 2 * g.box.y() + y));
        const int want = qGray(twin.pixel(x, y));
        lacking += got > want + 24;
        unlike_bitmap += got > qGray(blown.pixel(x, y)) + 24;
        const QPoint canvas_px = g.box.topLeft() + QPoint(x / 2, y / 2);
        if (std::any_of(drawn_over.begin(), drawn_over.end(),
                        [&](const QRect& r) { return r.contains(canvas_px); }))
          continue;
        ++compared;
        extra += got < want - 24;
      }
    }
    EXPECT_EQ(lacking, 0);
    EXPECT_EQ(extra, 0) << "of " << compared;
    // The comparison tells the two apart: the blown-up bitmap has grey blocks at every edge
    // where the twin's edge is sharp.
    EXPECT_GT(unlike_bitmap, 8);
  }
  EXPECT_EQ(compared_glyphs, 9);
}

}  // namespace
}  // namespace ruvy
