/*
 * Checks that a glyph's SVG twin is found by name, parsed and drawn instead of the bitmap wherever
 * bitmap pixels would have to be resampled. The fixture writes real files to a temporary
 * directory, since both the loader and the canvas take paths. The canvas tests give bitmap and
 * twin deliberately different shapes, paint into a QImage, and read single pixels to learn which
 * one was used. The files must be on disk before the picture is placed on the canvas.
 */
#include "ui/glyph_twin.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/qt_canvas.h"

namespace ruvy {
namespace {

class GlyphTwinTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensure_app(); }

  // Replaces a file of the same name, so one name can serve a whole table of cases. The QFile is
  // closed when it goes out of scope on return, so its bytes are on disk before the caller opens
  // the path.
  std::string write(const QString& name, const QByteArray& bytes) {
    QFile file(dir_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName().toStdString();
  }

  // A 6 x 6 bitmap with a black cross on its diagonals; its twin, unless told otherwise, a
  // black square over the whole image, so a picture shows which of the two was drawn.
  std::string write_glyph(const QByteArray& twin) {
    QImage cross(6, 6, QImage::Format_RGB32);
    cross.fill(Qt::white);
    for (int i = 0; i < 6; ++i) {
      cross.setPixel(i, i, qRgb(0, 0, 0));
      cross.setPixel(5 - i, i, qRgb(0, 0, 0));
    }
    const QString bmp = dir_.filePath("g.bmp");
    EXPECT_TRUE(cross.save(bmp, "BMP"));
    // A null array means no twin at all. A g.svg left by an earlier call then stays in place, so
    // callers that write twice remove it themselves.
    if (!twin.isNull()) write("g.svg", twin);
    return bmp.toStdString();
  }

  QTemporaryDir dir_;
};

// The path fills its whole view box, so it blackens the places the cross leaves white.
const QByteArray kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\"6\" "
    "height=\"6\" viewBox=\"0 0 6 6\">\n<path d=\"M0 0L6 0L6 6L0 6Z\" fill=\"#000\" "
    "fill-rule=\"nonzero\"/>\n</svg>\n";

TEST_F(GlyphTwinTest, TwinPathReplacesTheExtension) {
  // A dot in a directory name is not an extension: "/a.b/klic" gets ".svg" appended instead of
  // being cut at "/a". The extension matches in capitals too.
  struct Case {
    const char* image;
    const char* twin;
  } cases[] = {{"/app/ruvy/#2U.bmp", "/app/ruvy/#2U.svg"},
               {"/app/klic.bmp", "/app/klic.svg"},
               {"/a.b/klic", "/a.b/klic.svg"},
               {"x.BMP", "x.svg"}};
  for (const Case& c : cases) EXPECT_EQ(twin_path(c.image), c.twin) << c.image;
}

TEST_F(GlyphTwinTest, LoadsTheGeneratorsFormAndRefusesAnythingElse) {
  const auto twin = GlyphTwin::load(write("ok.svg", kSquare));
  ASSERT_TRUE(twin);
  EXPECT_EQ(twin->size(), QSizeF(6, 6));
  ASSERT_EQ(twin->paths().size(), 1u);
  EXPECT_EQ(twin->paths()[0].d, "M0 0L6 0L6 6L0 6Z");
  EXPECT_FALSE(twin->paths()[0].even_odd);
  EXPECT_EQ(twin->paths()[0].stroke_width, 0);

  // With no width or height attribute the size comes from the view box alone, here 9 by 4.5,
  // fractions kept.
  const auto stroked = GlyphTwin::load(
      write("stroked.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 9 4.5\"><path d=\"M1 1L3 "
            "3\" fill-rule=\"evenodd\" stroke=\"#000\" stroke-width=\"0.5\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>"));
  ASSERT_TRUE(stroked);
  EXPECT_EQ(stroked->size(), QSizeF(9, 4.5));
  EXPECT_TRUE(stroked->paths()[0].even_odd);
  EXPECT_EQ(stroked->paths()[0].stroke_width, 0.5);
  EXPECT_EQ(stroked->paths()[0].stroke_cap, "round");
  EXPECT_EQ(stroked->paths()[0].stroke_join, "round");

  // A valid opening tag, so that each case built on it is refused for its own flaw and not for the
  // root or view box.
  const char* head = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 6 6\">";
  struct Case {
    const char* why;
    QByteArray bytes;
  } refused[] = {
      {"not XML", "this is not a picture"},
      {"another root", "<html><path d=\"M0 0L1 1Z\"/></html>"},
      {"no view box", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0L1 1Z\"/></svg>"},
      {"view box off the origin",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"1 0 6 6\"><path d=\"M0 0L1 "
       "1Z\"/></svg>"},
      {"empty view box",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0 6\"><path d=\"M0 0L1 "
       "1Z\"/></svg>"},
      {"no paths", QByteArray(head) + "</svg>"},
      {"an embedded picture",
       QByteArray(head) + "<path d=\"M0 0L1 1Z\"/><image width=\"6\" height=\"6\"/></svg>"},
      {"a group that moves its paths",
       QByteArray(head) + "<g transform=\"scale(2)\"><path d=\"M0 0L1 1Z\"/></g></svg>"},
      {"a colour", QByteArray(head) + "<path d=\"M0 0L1 1Z\" fill=\"red\"/></svg>"},
      {"markup in the path data",
       QByteArray(head) + "<path d=\"M0 0&quot;/&gt;&lt;script/&gt;\"/></svg>"},
      {"empty path data", QByteArray(head) + "<path d=\"\"/></svg>"},
      {"a bad stroke width",
       QByteArray(head) + "<path d=\"M0 0L1 1Z\" stroke=\"#000\" stroke-width=\"wide\"/></svg>"},
      {"an unknown fill rule",
       QByteArray(head) + "<path d=\"M0 0L1 1Z\" fill-rule=\"odd\"/></svg>"},
      {"cut short", QByteArray(head) + "<path d=\"M0 0L1 1Z\"/>"},
  };
  for (const Case& c : refused) EXPECT_FALSE(GlyphTwin::load(write("bad.svg", c.bytes))) << c.why;
  EXPECT_FALSE(GlyphTwin::load(dir_.filePath("missing.svg").toStdString()));
}

// Which picture the canvas paints for an image depends on the painter: the bitmap where its
// pixels are the canvas's, the twin elsewhere, the bitmap scaled when the twin is missing or
// unusable.
TEST_F(GlyphTwinTest, CanvasDrawsTheTwinWhenPixelsAreNotTheCanvas) {
  struct Case {
    const char* name;
    double ratio;  // device-pixel ratio
    double scale;  // painter transform
    QByteArray twin;
    bool square;  // the twin was drawn
  } cases[] = {
      {"ratio 1", 1, 1, kSquare, false},
      {"ratio 2", 2, 1, kSquare, true},
      {"ratio 1.5", 1.5, 1, kSquare, true},
      {"ratio 1.25, off the device grid", 1.25, 1, kSquare, true},
      {"scaled painter", 1, 3, kSquare, true},
      {"ratio 2, twin missing", 2, 1, QByteArray(), false},
      {"ratio 2, twin unusable", 2, 1, "<svg><image/></svg>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the "twin missing" case would find the square written by the case before it.
    QFile::remove(dir_.filePath("g.svg"));
    const std::string bmp = write_glyph(c.twin);
    QtCanvas canvas;
    canvas.begin_pass();
    canvas.paint_picture(bmp, 150, 150);  // pixel (10, 10)
    canvas.set_width(40 * 15);
    // Ratio 1.25 makes k 1.25, so the glyph's left edge at canvas pixel 10 falls on device
    // position 12.5, and the image is 50 by 172 with the height of 171.25 rounded up.
    const double k = c.ratio * c.scale;  // device pixels per canvas pixel
    QImage out(static_cast<int>(std::ceil(40 * k)), static_cast<int>(std::ceil(137 * k)),
               QImage::Format_RGB32);
    out.setDevicePixelRatio(c.ratio);
    // Red has a grey value of 87, neither below 64 nor above 192, so a spot the canvas failed to
    // paint passes for neither black nor white.
    out.fill(Qt::red);
    {
      // The scope ends the painter before the pixels are read.
      QPainter painter(&out);
      painter.scale(c.scale, c.scale);
      canvas.paint(painter, QRect(0, 0, 40, 137));
    }
    // The middle of a canvas pixel, in device pixels.
    auto grey = [&](int x, int y) {
      // At k = 1.5, canvas pixel 12 reads device pixel 18, from 12.5 * 1.5 = 18.75 cut down.
      return qGray(out.pixel(static_cast<int>((x + 0.5) * k), static_cast<int>((y + 0.5) * k)));
    };
    EXPECT_LT(grey(10, 10), 128) << "the cross and the square both cover the corner";
    EXPECT_LT(grey(12, 12), 128);
    // Canvas pixel (12, 10) is glyph pixel (2, 0). The cross has ink in row 0 only at columns 0
    // and 5, so black here can come only from the square.
    EXPECT_EQ(grey(12, 10) < 64, c.square) << "off the diagonals";
    EXPECT_EQ(grey(15, 13) < 64, c.square);
    EXPECT_GT(grey(16, 10), 192) << "nothing beyond the image's six pixels";
    EXPECT_GT(grey(10, 16), 192);
  }
}

// A highlighted glyph (the selection, the sounding note) takes its colour in the twin too.
TEST_F(GlyphTwinTest, HighlightColoursTheTwin) {
  const std::string bmp = write_glyph(kSquare);
  QtCanvas canvas;
  canvas.begin_pass();
  canvas.paint_picture(bmp, 150, 150);  // pixel (10, 10)
  canvas.paint_picture(bmp, 450, 150);  // pixel (30, 10), not highlighted
  canvas.set_width(40 * 15);
  // The span is in canvas units, like the picture positions: 100 to 300 takes in the glyph at 150
  // and leaves out the one at 450.
  canvas.set_highlights({{100, 300, QColor(0, 0, 255)}});
  QImage out(80, 274, QImage::Format_RGB32);
  out.setDevicePixelRatio(2);
  out.fill(Qt::white);
  {
    QPainter painter(&out);
    canvas.paint(painter, QRect(0, 0, 40, 137));
  }
  // At ratio 2 the first glyph covers device pixels 20 to 31 both ways, with edges on whole
  // pixels, so exact colours can be compared. (25, 23) is glyph pixel (2, 1), off the diagonals,
  // where a coloured bitmap would show no blue.
  for (QPoint p : {QPoint(21, 21), QPoint(25, 23), QPoint(31, 31)})
    EXPECT_EQ(out.pixelColor(p), QColor(0, 0, 255)) << p.x() << "," << p.y();
  EXPECT_EQ(out.pixelColor(65, 25), QColor(Qt::black));
  // Device column 35 is past the glyph's edge at 32 but still within the highlighted span, which
  // reaches 300 / 15 * 2 = 40: the colour goes to the ink, not to the background.
  EXPECT_EQ(out.pixelColor(35, 25), QColor(Qt::white)) << "nothing beyond the glyph";
}

}  // namespace
}  // namespace ruvy
