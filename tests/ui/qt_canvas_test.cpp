#include "ui/qt_canvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "render/layout.h"
#include "score/reader.h"
#include "tests/ui/ui_fixture.h"

namespace ruvy {
namespace {

constexpr double kPi = std::numbers::pi;

class QtCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensure_app(); }

  // The given part of the canvas, painted as a window would paint it.
  static QImage paint_view(const QtCanvas& canvas, const QRect& view) {
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::red);  // anything the canvas leaves unpainted shows up
    QPainter painter(&image);
    painter.translate(-view.topLeft());
    canvas.paint(painter, view);
    return image;
  }

  static QImage paint_all(const QtCanvas& canvas) {
    return paint_view(canvas, QRect(QPoint(0, 0), canvas.size_px()));
  }

  static bool ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

  static std::set<int> ink_rows(const QImage& image, int x) {
    std::set<int> rows;
    for (int y = 0; y < image.height(); ++y)
      if (ink(image, x, y)) rows.insert(y);
    return rows;
  }

  static std::set<int> ink_columns(const QImage& image, int y) {
    std::set<int> cols;
    for (int x = 0; x < image.width(); ++x)
      if (ink(image, x, y)) cols.insert(x);
    return cols;
  }

  // Writes a w x h image, black in its top-left pixel and `fill` elsewhere.
  std::string write_image(const QString& name, int w, int h, QColor fill = Qt::white) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
  }

  QTemporaryDir dir_;
};

TEST_F(QtCanvasTest, StartsAtWindowSizeAndFollowsWidth) {
  QtCanvas canvas;
  EXPECT_EQ(canvas.width(), 9255);
  EXPECT_EQ(canvas.size_px(), QSize(617, 137));
  canvas.set_width(10000);  // 666.7 px: the last partial pixel is kept
  EXPECT_EQ(canvas.width(), 10000);
  EXPECT_EQ(canvas.size_px(), QSize(667, 137));
}

TEST_F(QtCanvasTest, HorizontalLineCoversTheRoundedRow) {
  // Twips to pixel row: round(y / 15), halves up.
  struct Case {
    double y;
    int row;
  } cases[] = {{590, 39},   {680, 45}, {950, 63}, {597, 40}, {592.5, 40},
               {592.4, 39}, {0, 0},    {7.4, 0},  {7.5, 1},  {2040, 136}};
  for (const auto& c : cases) {
    QtCanvas canvas;
    canvas.line(300, c.y, 3000, c.y);
    const QImage image = paint_all(canvas);
    EXPECT_EQ(ink_rows(image, 100), std::set<int>{c.row}) << "y = " << c.y;
    // Both ends included: columns round(300 / 15) to round(3000 / 15).
    const auto cols = ink_columns(image, c.row);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(*cols.begin(), 20);
    EXPECT_EQ(*cols.rbegin(), 200);
    EXPECT_EQ(cols.size(), 181u);
  }
}

TEST_F(QtCanvasTest, VerticalLineUsesTheSameRounding) {
  QtCanvas canvas;
  canvas.line(757.5, 600, 757.5, 950);  // a bar line; 50.5 px rounds up
  canvas.line(1500, 950, 1500, 600);    // drawn bottom to top
  const QImage image = paint_all(canvas);
  EXPECT_EQ(ink_columns(image, 50), (std::set<int>{51, 100}));
  std::set<int> expected;
  for (int y = 40; y <= 63; ++y) expected.insert(y);
  EXPECT_EQ(ink_rows(image, 51), expected);
  EXPECT_EQ(ink_rows(image, 100), expected);
}

TEST_F(QtCanvasTest, PaintsBlackOnWhite) {
  QtCanvas canvas;
  canvas.line(0, 590, 9000, 590);
  const QImage image = paint_all(canvas);
  EXPECT_EQ(image.pixel(10, 39), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(10, 38), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(616, 136), qRgb(255, 255, 255));
}

TEST_F(QtCanvasTest, ImageTopLeftAtTheRoundedPointAtItsOwnSize) {
  const std::string path = write_image("glyph.png", 5, 7, Qt::black);
  QtCanvas canvas;
  canvas.paint_picture(path, 307.5, 600);  // 20.5 -> 21, 40
  const QImage image = paint_all(canvas);
  std::set<int> cols, rows;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ink(image, x, y)) cols.insert(x), rows.insert(y);
  EXPECT_EQ(*cols.begin(), 21);
  EXPECT_EQ(*cols.rbegin(), 25);
  EXPECT_EQ(*rows.begin(), 40);
  EXPECT_EQ(*rows.rbegin(), 46);
}

TEST_F(QtCanvasTest, AHighlightColoursWhatLiesInItsSpansAndNotTheStaff) {
  // Black on white, like the glyph bitmaps.
  QImage glyph(6, 6, QImage::Format_RGB32);
  glyph.fill(Qt::white);
  for (int i = 0; i < 6; ++i) glyph.setPixel(i, i, qRgb(0, 0, 0));
  const QString path = dir_.filePath("diagonal.png");
  ASSERT_TRUE(glyph.save(path));

  QtCanvas canvas;
  canvas.paint_picture(path.toStdString(), 750, 300);   // px 50..55: in the span
  canvas.paint_picture(path.toStdString(), 1500, 300);  // px 100..105: outside
  canvas.line(900, 600, 900, 950);                      // px 60: in the span
  canvas.line(1200, 600, 1200, 950);                    // px 80: the span's end, outside
  canvas.disc(825, 1200, 30);                           // px 55: in the span
  canvas.line(0, 590, 1'000'000, 590);                  // the staff crosses everything
  const QColor blue(0, 90, 210);
  canvas.set_highlights({{750, 1200, blue}});
  EXPECT_EQ(canvas.highlights().size(), 1u);
  const QImage image = paint_all(canvas);

  EXPECT_EQ(image.pixel(52, 22), blue.rgb());           // the glyph's black
  EXPECT_EQ(image.pixel(53, 22), qRgb(255, 255, 255));  // its white stays white
  EXPECT_EQ(image.pixel(102, 22), qRgb(0, 0, 0));       // the other glyph
  EXPECT_EQ(image.pixel(60, 50), blue.rgb());           // the line in the span
  EXPECT_EQ(image.pixel(80, 50), qRgb(0, 0, 0));        // the line at its end
  EXPECT_EQ(image.pixel(55, 80), blue.rgb());           // the dot
  EXPECT_EQ(image.pixel(55, 39), qRgb(0, 0, 0));        // the staff line
  EXPECT_EQ(image.pixel(300, 39), qRgb(0, 0, 0));

  canvas.set_highlights({});
  const QImage plain = paint_all(canvas);
  EXPECT_EQ(plain.pixel(52, 22), qRgb(0, 0, 0));
  EXPECT_EQ(plain.pixel(60, 50), qRgb(0, 0, 0));
}

TEST_F(QtCanvasTest, MissingOrUnreadableImageNamesTheFullPathAndKeepsTheDrawing) {
  QFile junk(dir_.filePath("junk.bmp"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is not an image");
  junk.close();
  // A bitmap cut short: a lenient decoder would paint the missing rows as a black block.
  QFile whole(QString::fromStdString(write_image("whole.bmp", 17, 48)));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  QFile cut(dir_.filePath("cut.bmp"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(bytes.left(bytes.size() / 2));
  cut.close();
  const std::string paths[] = {dir_.filePath("missing.bmp").toStdString(),
                               junk.fileName().toStdString(), cut.fileName().toStdString()};
  for (const auto& path : paths) {
    QtCanvas canvas;
    canvas.line(0, 590, 9000, 590);
    try {
      canvas.paint_picture(path, 0, 0);
      ADD_FAILURE() << "no error for " << path;
    } catch (const RenderError& e) {
      EXPECT_EQ(std::string(e.what()), "Nelze načíst obrázek " + path);
    }
    EXPECT_TRUE(ink(paint_all(canvas), 10, 39)) << "earlier drawing lost for " << path;
  }
}

TEST_F(QtCanvasTest, ImagesAreReadAfreshInEveryPass) {
  const std::string path = write_image("glyph.png", 4, 4, Qt::white);  // one black pixel
  QtCanvas canvas;
  canvas.begin_pass();
  canvas.paint_picture(path, 0, 0);
  write_image("glyph.png", 4, 4, Qt::black);  // the file is replaced during the pass
  canvas.paint_picture(path, 150, 0);         // same pass: the loaded image is reused
  QImage image = paint_all(canvas);
  EXPECT_FALSE(ink(image, 11, 1));

  canvas.clear();
  canvas.begin_pass();
  canvas.paint_picture(path, 150, 0);  // next pass: the new file
  image = paint_all(canvas);
  EXPECT_TRUE(ink(image, 11, 1));

  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  canvas.begin_pass();
  EXPECT_THROW(canvas.paint_picture(path, 0, 0), RenderError);
}

TEST_F(QtCanvasTest, ArcRunsCounterClockwiseFromStartToEnd) {
  // Centre (30, 30) px, radius 10 px. y grows downward: "above" is a smaller row.
  struct Case {
    double start, end;
    bool above, below, left, right;
  } cases[] = {
      {0, kPi, true, false, true, true},               // upper half
      {kPi, 0, false, true, true, true},               // lower half, through the bottom
      {kPi, 2 * kPi, false, true, true, true},         // the same half
      {kPi / 2, kPi, true, false, true, false},        // top to left
      {3 * kPi / 2, kPi / 2, true, true, false, true}  // bottom to top through the right
  };
  for (const auto& c : cases) {
    QtCanvas canvas;
    canvas.arc(450, 450, 150, c.start, c.end);
    const QImage image = paint_all(canvas);
    auto any_ink = [&](int x0, int y0, int x1, int y1) {
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          if (qGray(image.pixel(x, y)) < 200) return true;
      return false;
    };
    const std::string label = std::to_string(c.start) + " -> " + std::to_string(c.end);
    EXPECT_EQ(any_ink(26, 18, 34, 22), c.above) << label;
    EXPECT_EQ(any_ink(26, 38, 34, 42), c.below) << label;
    EXPECT_EQ(any_ink(18, 26, 22, 34), c.left) << label;
    EXPECT_EQ(any_ink(38, 26, 42, 34), c.right) << label;
    EXPECT_FALSE(any_ink(27, 27, 33, 33)) << label;  // nothing inside the circle
  }
}

TEST_F(QtCanvasTest, DiscIsFilledAndAntialiased) {
  QtCanvas canvas;
  canvas.disc(450, 450, 60);  // centre pixel 30, radius 4 px
  const QImage image = paint_all(canvas);
  EXPECT_EQ(qGray(image.pixel(30, 30)), 0);
  // Paint centre 30.5, so the disc covers 26.5 to 34.5.
  EXPECT_LT(qGray(image.pixel(30, 27)), 60);
  EXPECT_EQ(qGray(image.pixel(30, 35)), 255);
  bool grey = false;
  for (int x = 24; x <= 36; ++x)
    for (int y = 24; y <= 36; ++y) {
      const int g = qGray(image.pixel(x, y));
      grey = grey || (g > 20 && g < 235);
    }
  EXPECT_TRUE(grey);
}

// A pass is announced by its clear and its final width, not item by item: a window that follows
// every item would spend more on following than on drawing.
TEST_F(QtCanvasTest, ClearErasesAndClearAndResizeAreAnnounced) {
  QtCanvas canvas;
  int changes = 0;
  canvas.set_on_change([&] { ++changes; });
  canvas.line(0, 590, 9000, 590);
  canvas.disc(300, 300, 20);
  canvas.arc(300, 300, 100, 0, kPi);
  canvas.paint_picture(write_image("g.png", 3, 3), 0, 0);
  EXPECT_EQ(changes, 0);
  canvas.set_width(20000);
  EXPECT_EQ(changes, 1);
  canvas.clear();
  EXPECT_EQ(changes, 2);
  const QImage image = paint_all(canvas);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
}

// A paint device that counts what reaches its engine, to see what a view really paints.
class CountingEngine : public QPaintEngine {
 public:
  int calls = 0;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return User; }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++calls; }
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    ++calls;
  }
  void drawRects(const QRect*, int count) override { calls += count; }
  void drawRects(const QRectF*, int count) override { calls += count; }
  void drawLines(const QLine*, int count) override { calls += count; }
  void drawLines(const QLineF*, int count) override { calls += count; }
  void drawEllipse(const QRectF&) override { ++calls; }
  void drawEllipse(const QRect&) override { ++calls; }
  void drawPath(const QPainterPath&) override { ++calls; }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++calls; }
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override { ++calls; }
};

class CountingDevice : public QPaintDevice {
 public:
  mutable CountingEngine engine;
  QPaintEngine* paintEngine() const override { return &engine; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return 1 << 24;
      case PdmHeight:
        return 137;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      case PdmDepth:
        return 32;
      default:
        return 1;
    }
  }
};

// Roughly what a long score puts on the canvas: glyphs, dots, ties and bar lines along x,
// then the staff lines across everything.
void fill_long_score(QtCanvas& canvas, const std::string& glyph, int elements) {
  for (int i = 0; i < elements; ++i) {
    const double x = 750 + 400.0 * i;
    canvas.paint_picture(glyph, x, 700);
    canvas.disc(x + 300, 800, 20);
    if (i % 4 == 3) canvas.line(x + 380, 600, x + 380, 950);
    if (i % 7 == 6) canvas.arc(x - 600, 1000, 150, kPi, 0);  // reaches back to earlier notes
  }
  canvas.set_width(750 + 400.0 * elements + 375);
  for (int y = 590; y <= 950; y += 90) canvas.line(0, y, canvas.width(), y);
}

TEST_F(QtCanvasTest, PaintsOnlyWhatIsInView) {
  const std::string glyph = write_image("g.png", 20, 30);
  QtCanvas canvas;
  fill_long_score(canvas, glyph, 100'000);
  const int width = canvas.size_px().width();
  int counts[3];
  const int starts[3] = {0, width / 2, width - 617};
  for (int i = 0; i < 3; ++i) {
    CountingDevice device;
    QPainter painter(&device);
    canvas.paint(painter, QRect(starts[i], 0, 617, 137));
    painter.end();
    counts[i] = device.engine.calls;
  }
  // A window of 617 px holds about 23 elements of 26.7 px, with a dot each, some bar lines,
  // ties and the five staff lines, and the white background.
  for (int count : counts) {
    EXPECT_GT(count, 40);
    EXPECT_LT(count, 90);
  }
  EXPECT_NEAR(counts[0], counts[2], 10);
}

TEST_F(QtCanvasTest, AViewShowsTheSamePixelsAsTheWholeCanvas) {
  const std::string glyph = write_image("g.png", 20, 30);
  QtCanvas canvas;
  fill_long_score(canvas, glyph, 300);
  // Items out of x order, so the index has to sort.
  canvas.disc(60000, 1200, 40);
  canvas.line(2000, 1500, 90000, 1500);
  // A flat tie: a short part of a circle far wider than any view, ending in the views below.
  const double radius = 150000, half = 0.03;
  canvas.arc(46000, 1100 + radius, radius, kPi / 2 - half, kPi / 2 + half);
  canvas.arc(46000, 1150 - radius, radius, 3 * kPi / 2 - half, 3 * kPi / 2 + half);
  const QImage whole = paint_all(canvas);
  for (int left : {0, 100, 617, 2500, 2800, 3000, 3300, whole.width() - 617}) {
    const QRect view(left, 0, 617, 137);
    const QImage part = paint_view(canvas, view);
    const QImage expected = whole.copy(view);
    int differing = 0;
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x)
        // Antialiased edges cut by the view may differ by a few grey levels.
        if (std::abs(qGray(part.pixel(x, y)) - qGray(expected.pixel(x, y))) > 8) {
          if (differing++ < 5)
            ADD_FAILURE() << "view at " << left << ": pixel " << x << "," << y << " is " << std::hex
                          << part.pixel(x, y) << " not " << expected.pixel(x, y);
        }
    EXPECT_EQ(differing, 0) << "view at " << left;
  }
}

}  // namespace
}  // namespace ruvy

namespace ruvy {
namespace {

// The window keeps the display list of a whole score in memory: a long score must cost a few
// dozen bytes per element, not hundreds.
TEST_F(QtCanvasTest, TheDisplayListOfALongScoreStaysSmall) {
  const ReadResult read = nacti(RUVY_SOURCE_DIR "/examples/pec-nam-spadla.xml");
  ASSERT_TRUE(read.ok());
  Score score = read.score;
  constexpr std::size_t kElements = 100'000;
  score.elements.clear();
  for (std::size_t i = 0; i < kElements; ++i)
    score.elements.push_back(read.score.elements[i % read.score.elements.size()]);
  QtCanvas canvas;
  draw_score(canvas, score, RUVY_APP_DIR);
  EXPECT_LE(canvas.memory_bytes(), std::size_t{64} * kElements);
}

}  // namespace
}  // namespace ruvy
