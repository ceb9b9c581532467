// The toolkit-free grey canvas against the window's Qt canvas: the same calls, the same pixels.
#include "render/grey_canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "render/layout.h"
#include "score/reader.h"
#include "tests/melody.h"
#include "tests/ui/ui_fixture.h"
#include "ui/export.h"
#include "ui/qt_canvas.h"

namespace ruvy {
namespace {

using testing::note;
using testing::rest;
using testing::score_of;

constexpr double kPi = std::numbers::pi;

// Pixels where the two pictures differ, and by how much at most.
struct Difference {
  int pixels = 0;
  int most = 0;
};

Difference compare(const QImage& window, const GreyImage& grey) {
  Difference d;
  if (window.width() != grey.width || window.height() != grey.height) return {-1, 255};
  for (int y = 0; y < grey.height; ++y)
    for (int x = 0; x < grey.width; ++x) {
      const int delta = std::abs(qGray(window.pixel(x, y)) - grey.row(y)[x]);
      d.pixels += delta != 0;
      d.most = std::max(d.most, delta);
    }
  return d;
}

// Draws the same calls on both canvases.
template <class Draw>
Difference both(const Draw& draw) {
  QtCanvas window;
  GreyCanvas grey;
  draw(static_cast<Canvas&>(window));
  draw(static_cast<Canvas&>(grey));
  return compare(render_image(window), grey.image());
}

class GreyCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensure_app(); }
  QTemporaryDir dir_;
};

TEST_F(GreyCanvasTest, ScoresComeOutAsTheWindowPaintsThem) {
  struct Case {
    const char* name;
    Score score;
  };
  std::vector<Case> cases;
  for (const char* example : {"ach-synku", "pec-nam-spadla", "tanec-v-peti"}) {
    const ReadResult read = nacti(std::string(RUVY_SOURCE_DIR "/examples/") + example + ".xml");
    ASSERT_TRUE(read.ok()) << example;
    cases.push_back({example, read.score});
  }
  // Every value, dotted and not, on and between the lines, with ledger lines, sharps, rests and
  // notes tied over bar lines, in every bar length.
  std::vector<Element> all;
  for (int eighths = 1; eighths <= 20; ++eighths) {
    all.push_back(note(static_cast<float>(eighths), static_cast<std::int16_t>((eighths * 3) % 30)));
    all.push_back(rest(static_cast<float>(eighths % 7 + 1)));
  }
  for (std::int16_t takt : {3, 4, 5}) cases.push_back({"every value", score_of(takt, all)});
  for (const Case& c : cases) {
    const Difference d = both([&](Canvas& canvas) { draw_score(canvas, c.score, RUVY_APP_DIR); });
    EXPECT_EQ(d.pixels, 0) << c.name << ": by up to " << d.most;
  }
}

// A canvas drawn again shows only the new drawing, however wide the old one was.
TEST_F(GreyCanvasTest, ADrawingAgainStartsWhite) {
  const ReadResult wide = nacti(RUVY_SOURCE_DIR "/examples/pec-nam-spadla.xml");
  const ReadResult narrow = nacti(RUVY_SOURCE_DIR "/examples/ach-synku.xml");
  ASSERT_TRUE(wide.ok() && narrow.ok());
  GreyCanvas again(drawn_width(wide.score));
  draw_score(again, wide.score, RUVY_APP_DIR);
  draw_score(again, narrow.score, RUVY_APP_DIR);
  QtCanvas window;
  draw_score(window, narrow.score, RUVY_APP_DIR);
  const Difference d = compare(render_image(window), again.image());
  EXPECT_EQ(d.pixels, 0) << "by up to " << d.most;
}

TEST_F(GreyCanvasTest, DiscsAndArcsAtEveryPlaceWithinAPixel) {
  const Difference d = both([](Canvas& canvas) {
    for (int k = 0; k < 15; ++k) {
      const double x = 300 + 150 * k + k, y = 300 + k;
      canvas.disc(x, y, 10 + 3 * k);
      canvas.disc(x, y + 600, 25);
      canvas.arc(x, y + 1200, 40 + 7 * k, kPi / 8, 7 * kPi / 8);
      canvas.arc(x + 2400, y, 30 + k, 0, 2 * kPi);      // a whole turn
      canvas.arc(x + 2400, y + 700, 25, kPi, kPi / 3);  // more than half a turn
      // Flat ties as the painter draws them: short parts of large circles, both ways.
      canvas.arc(x + 4800, y + 400 + 5000, 5000 + 100 * k, kPi / 2 - 0.06, kPi / 2 + 0.06);
      canvas.arc(x + 4800, y + 900 - 3000, 3000, 3 * kPi / 2 - 0.1, 3 * kPi / 2 + 0.1);
    }
    canvas.set_width(8000);
  });
  EXPECT_EQ(d.pixels, 0) << "by up to " << d.most;
}

TEST_F(GreyCanvasTest, WhatOnlyTheToolkitCanPaintIsSaidSo) {
  GreyCanvas canvas;
  EXPECT_THROW(canvas.line(0, 0, 300, 150), RasterUnsupported);
  EXPECT_NO_THROW(canvas.line(0, 150, 300, 150));

  QImage png(4, 4, QImage::Format_RGB32);
  png.fill(Qt::black);
  const std::string png_path = dir_.filePath("glyph.png").toStdString();
  ASSERT_TRUE(png.save(QString::fromStdString(png_path), "PNG"));
  EXPECT_THROW(canvas.paint_picture(png_path, 0, 0), RasterUnsupported);

  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(qRgb(200, 0, 0));
  const std::string red_path = dir_.filePath("red.bmp").toStdString();
  ASSERT_TRUE(red.save(QString::fromStdString(red_path), "BMP"));
  EXPECT_THROW(canvas.paint_picture(red_path, 0, 0), RasterUnsupported);

  // A file that is not there, or a damaged bitmap, is the drawing error the window shows.
  const std::string missing = dir_.filePath("missing.bmp").toStdString();
  try {
    canvas.paint_picture(missing, 0, 0);
    ADD_FAILURE() << "no error";
  } catch (const RasterUnsupported&) {
    ADD_FAILURE() << "handed on to the toolkit";
  } catch (const RenderError& e) {
    EXPECT_EQ(std::string(e.what()), "Nelze načíst obrázek " + missing);
  }
}

// Our coverage against Qt's own antialiasing of the same shapes: the same amount of ink, and no
// pixel far off. Arcs are compared with a 2-pixel pen: Qt strokes pens up to one pixel wide
// with its thin-line stroker, which puts one pixel's worth of ink per step along the line's
// main axis and so about a tenth less than the stroke's area on slopes; wider pens it fills
// as outlines, which is what our masks are. Qt's outlines of curved strokes are themselves
// approximate (a tight half circle gets about 3% less than its area), so the bound is loose;
// the exact areas are checked without Qt.
TEST_F(GreyCanvasTest, CoverageAgreesWithTheToolkitsOwnAntialiasing) {
  struct Shape {
    const char* name;
    bool disc;
    double x, y, r, start, sweep, pen;
  };
  const Shape shapes[] = {
      {"dot", true, 20.3, 20.6, 2.0, 0, 0, 0},
      {"big disc", true, 40.5, 40.25, 12.7, 0, 0, 0},
      {"half circle", false, 40.5, 40.5, 20, 0, kPi, 2},
      {"flat tie", false, 60.5, 300.5, 280, kPi / 2 - 0.1, 0.2, 2},
      {"steep quarter", false, 60.25, 90.7, 55.5, kPi / 4, kPi / 2, 1.5},
  };
  for (const Shape& s : shapes) {
    QImage qt(120, 120, QImage::Format_Grayscale8);
    qt.fill(255);
    QPainter painter(&qt);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (s.disc) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::black);
      painter.drawEllipse(QPointF(s.x, s.y), s.r, s.r);
    } else {
      painter.setPen(QPen(Qt::black, s.pen));
      QPainterPath path;
      const QRectF box(s.x - s.r, s.y - s.r, 2 * s.r, 2 * s.r);
      path.arcMoveTo(box, s.start * 180 / kPi);
      path.arcTo(box, s.start * 180 / kPi, s.sweep * 180 / kPi);
      painter.drawPath(path);
    }
    painter.end();
    const CoverageMask mask = s.disc ? disc_coverage(s.x, s.y, s.r)
                                     : arc_coverage(s.x, s.y, s.r, s.start, s.sweep, s.pen);
    double ours = 0, theirs = 0;
    int most = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) {
        const int a = (x >= mask.left && x < mask.left + mask.width && y >= mask.top &&
                       y < mask.top + mask.height)
                          ? mask.at(x, y)
                          : 0;
        const int b = 255 - qGray(qt.pixel(x, y));
        ours += a;
        theirs += b;
        most = std::max(most, std::abs(a - b));
      }
    EXPECT_NEAR(ours / theirs, 1.0, 0.05) << s.name;
    EXPECT_LE(most, 96) << s.name;
  }
}

}  // namespace
}  // namespace ruvy
