#include "ui/export.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <chrono>
#include <numbers>
#include <set>
#include <string>

#include "render/layout.h"
#include "score/reader.h"
#include "tests/ui/ui_fixture.h"
#include "ui/qt_canvas_items.h"

namespace ruvy {
namespace {

using testing::read_bytes;

bool ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// The picture written to `path` as the program writes it: through save_file.
void save_png(const QtCanvas& canvas, const std::string& path) {
  save_file(path, [&](ByteSink& out) { write_png(canvas, out); });
}
void save_svg(const QtCanvas& canvas, const std::string& path) {
  save_file(path, [&](ByteSink& out) { write_svg(canvas, out); });
}

// How often `what` occurs in `text`, overlaps included.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensure_app(); }

  std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }

  std::string write_glyph(const char* name) {
    QImage glyph(6, 9, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    for (int y = 0; y < 9; ++y) glyph.setPixel(y % 6, y, qRgb(0, 0, 0));
    EXPECT_TRUE(glyph.save(dir_.filePath(name)));
    return path(name);
  }

  // A little of everything the score draws.
  void draw_sample(QtCanvas& canvas) {
    const std::string glyph = write_glyph("g.png");
    canvas.paint_picture(glyph, 750, 700);
    canvas.paint_picture(glyph, 1125, 650);
    canvas.paint_picture(glyph, 1500, 720);
    canvas.disc(1000, 800, 20);
    canvas.line(2250, 600, 2250, 950);
    canvas.line(700, 1040, 925, 1040);
    canvas.line(3000, 300, 3300, 450);  // a slanted line, for completeness
    canvas.arc(1300, 1000, 187.5, std::numbers::pi, 0);
    canvas.arc(3500, 500, 150, 0, std::numbers::pi);
    for (int y = 590; y <= 950; y += 90) canvas.line(0, y, 1'000'000, y);
  }

  static QImage paint_all(const QtCanvas& canvas) {
    QImage image(canvas.size_px(), QImage::Format_RGB32);
    QPainter painter(&image);
    canvas.paint(painter, image.rect());
    return image;
  }

  QTemporaryDir dir_;
};

TEST_F(ExportTest, PngIsTheWholeCanvasAsTheWindowPaintsIt) {
  QtCanvas canvas;
  draw_sample(canvas);
  canvas.set_width(20000);  // 1333.3 px
  const std::string out = path("noty.png");
  save_png(canvas, out);

  QImageReader reader(QString::fromStdString(out));
  EXPECT_EQ(reader.format(), "png");
  const QImage png = reader.read();
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(1334, 137));
  EXPECT_EQ(png.dotsPerMeterX(), 3780);  // 96 dpi, 15 twips to the pixel

  const QImage window = paint_all(canvas);
  int differing = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x)
      if (std::abs(qGray(png.pixel(x, y)) - qGray(window.pixel(x, y))) > 1) ++differing;
  EXPECT_EQ(differing, 0);
}

TEST_F(ExportTest, WideCanvasIsPaintedInStripsWithoutSeams) {
  QtCanvas canvas;
  // One glyph across each strip boundary (4096 px) and a bar line on it.
  const std::string glyph = write_glyph("g.png");
  canvas.paint_picture(glyph, 4094 * 15, 700);
  canvas.line(8192 * 15, 600, 8192 * 15, 950);
  canvas.set_width(9000 * 15);
  const QImage png = render_image(canvas);
  ASSERT_EQ(png.width(), 9000);
  for (int y = 0; y < 9; ++y) EXPECT_TRUE(ink(png, 4094 + y % 6, 47 + y)) << y;
  EXPECT_TRUE(ink(png, 8192, 40));
  EXPECT_TRUE(ink(png, 8192, 63));
  EXPECT_FALSE(ink(png, 8191, 50));
}

TEST_F(ExportTest, SvgShowsTheSameDrawingWithEachImageEmbeddedOnce) {
  QtCanvas canvas;
  draw_sample(canvas);
  const std::string out = path("noty.svg");
  save_svg(canvas, out);

  const std::string svg = read_bytes(out);
  EXPECT_EQ(count(svg, "<image "), 1);
  EXPECT_EQ(count(svg, "<use "), 3);
  EXPECT_NE(svg.find("width=\"617\" height=\"137\""), std::string::npos);

  QSvgRenderer renderer(QString::fromStdString(out));
  ASSERT_TRUE(renderer.isValid());
  QImage drawn(617, 137, QImage::Format_RGB32);
  drawn.fill(Qt::red);
  {
    QPainter painter(&drawn);
    renderer.render(&painter, QRectF(0, 0, 617, 137));
  }
  // The same drawing: every ink pixel of one has ink within a pixel in the other. Curves and
  // slanted lines may be antialiased differently by another renderer.
  const QImage window = paint_all(canvas);
  auto near_ink = [](const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (image.rect().contains(x + dx, y + dy) && qGray(image.pixel(x + dx, y + dy)) < 200)
          return true;
    return false;
  };
  int window_ink = 0, unmatched = 0;
  for (int y = 0; y < 137; ++y)
    for (int x = 0; x < 617; ++x) {
      window_ink += ink(window, x, y);
      unmatched += (ink(window, x, y) && !near_ink(drawn, x, y)) ||
                   (ink(drawn, x, y) && !near_ink(window, x, y));
    }
  EXPECT_GT(window_ink, 3000);
  EXPECT_EQ(unmatched, 0);
  // The crisp parts exactly: staff rows, the bar line column and the images.
  for (int row : {39, 45, 51, 57, 63}) EXPECT_TRUE(ink(drawn, 600, row)) << row;
  EXPECT_FALSE(ink(drawn, 600, 40));
  for (int y = 40; y <= 63; ++y) EXPECT_TRUE(ink(drawn, 150, y)) << y;
  for (int y = 0; y < 9; ++y) EXPECT_TRUE(ink(drawn, 50 + y % 6, 47 + y)) << y;
}

TEST_F(ExportTest, TooWideForPngStopsBeforeAnyWorkAndLeavesTheFileAlone) {
  QtCanvas canvas;
  canvas.line(0, 590, 1'000'000, 590);
  canvas.set_width(15.0 * (kMaxPngWidthPx + 1));
  const std::string out = path("velka.png");
  {
    QFile old(QString::fromStdString(out));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    save_png(canvas, out);
    ADD_FAILURE() << "exported an image wider than a PNG reader accepts";
  } catch (const ExportError& e) {
    EXPECT_EQ(std::string(e.what()), "Nelze uložit soubor " + out +
                                         ": obrázek by byl široký 1000001 pixelů, PNG nejvýše "
                                         "1000000. Uložte jej jako SVG.");
  }
  // No 137 MB picture was painted first.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(read_bytes(out), "old");

  // The limit itself is fine, and SVG has none.
  canvas.set_width(15.0 * kMaxPngWidthPx);
  EXPECT_EQ(render_image(canvas).width(), kMaxPngWidthPx);
  canvas.set_width(15.0 * (kMaxPngWidthPx + 1));
  EXPECT_NO_THROW(save_svg(canvas, path("velka.svg")));
}

TEST_F(ExportTest, UnwritablePathIsAClearError) {
  QtCanvas canvas;
  draw_sample(canvas);
  const std::string out = path("chybi/noty");
  const std::pair<const char*, void (*)(const QtCanvas&, const std::string&)> formats[] = {
      {".png", save_png}, {".svg", save_svg}};
  for (const auto& [extension, save] : formats) {
    const std::string p = out + extension;
    try {
      save(canvas, p);
      ADD_FAILURE() << "wrote " << p;
    } catch (const SaveError& e) {
      EXPECT_EQ(std::string(e.what()), "Nelze uložit soubor " + p);
    }
  }
}

// An example score drawn with the real glyphs, written and read back as a PNG.
TEST_F(ExportTest, ExampleScorePngInPixels) {
  const ReadResult read = nacti(RUVY_SOURCE_DIR "/examples/pec-nam-spadla.xml");
  ASSERT_TRUE(read.ok()) << *read.error;
  QtCanvas canvas;
  draw_score(canvas, read.score, RUVY_APP_DIR);
  const std::string out = path("pec.png");
  save_png(canvas, out);
  const QImage png(QString::fromStdString(out));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.height(), 137);
  EXPECT_EQ(png.width(), canvas.size_px().width());
  EXPECT_GE(png.width(), 617);

  // The staff: at the far right nothing but the five lines, at round(590 / 15) ... round(950 / 15).
  std::set<int> rows;
  for (int y = 0; y < 137; ++y)
    if (ink(png, png.width() - 1, y)) rows.insert(y);
  EXPECT_EQ(rows, (std::set<int>{39, 45, 51, 57, 63}));

  // Bar lines after the first three bars: four quarters from 750 end at 2250; then 2450 + four
  // eighths + two quarters end at 4700; then 4900 + four quarters end at 6400.
  for (int column : {150, 313, 427}) {
    for (int y = 40; y <= 63; ++y) EXPECT_TRUE(ink(png, column, y)) << column << "," << y;
    EXPECT_FALSE(ink(png, column, 38)) << column;
    EXPECT_FALSE(ink(png, column, 65)) << column;
  }

  // Glyphs where they belong: the clef at (30, 400) and the first note, g as a quarter with its
  // stem down ("2.bmp"), at (750, 985 - 22.5 * 22 = 490). Off the staff rows they match their
  // files pixel for pixel.
  struct Glyph {
    const char* file;
    QPoint at;
  } glyphs[] = {{"/klic.bmp", {2, 27}}, {"/ruvy/2.bmp", {50, 33}}, {"/takty/4.bmp", {27, 40}}};
  for (const auto& g : glyphs) {
    const QImage file(QString(RUVY_APP_DIR) + g.file);
    ASSERT_FALSE(file.isNull()) << g.file;
    int inked = 0, differing = 0;
    for (int y = 0; y < file.height(); ++y) {
      const int row = g.at.y() + y;
      if (rows.contains(row)) continue;
      for (int x = 0; x < file.width(); ++x) {
        const bool want = qGray(file.pixel(x, y)) < 128;
        inked += want;
        differing += want != ink(png, g.at.x() + x, row);
      }
    }
    EXPECT_GT(inked, 10) << g.file;
    EXPECT_EQ(differing, 0) << g.file;
  }
}

namespace fs = std::filesystem;

class SvgTwinTest : public testing::UiTest {
 protected:
  std::string export_example(const std::string& name) {
    const ReadResult read = nacti(RUVY_SOURCE_DIR "/examples/pec-nam-spadla.xml");
    EXPECT_TRUE(read.ok());
    draw_score(canvas_, read.score, app_dir_.string());
    const std::string out = (root_ / name).string();
    save_svg(canvas_, out);
    return read_bytes(out);
  }

  QtCanvas canvas_;
};

// Each glyph is defined once from its twin, as paths, and placed where the bitmap would be:
// the file holds no picture, and magnified it is the window at that ratio.
TEST_F(SvgTwinTest, GlyphsAreVectorPathsFromTheirTwins) {
  const std::string svg = export_example("pec.svg");
  int images = 0;
  std::set<int> distinct;
  canvas_.for_each_item([&](const CanvasItem& item) {
    if (item.kind != CanvasItem::Kind::Image) return;
    ++images;
    distinct.insert(item.image);
  });
  EXPECT_EQ(count(svg, "<image"), 0);
  EXPECT_EQ(count(svg, "base64"), 0);
  EXPECT_EQ(count(svg, "<g id=\"g"), static_cast<int>(distinct.size()));
  EXPECT_EQ(count(svg, "<use "), images);
  EXPECT_GE(count(svg, "<path d=\"M"), static_cast<int>(distinct.size()));
  EXPECT_GE(distinct.size(), 6u);

  const QSize size = canvas_.size_px();
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  ASSERT_TRUE(renderer.isValid());
  for (int scale : {1, 3}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    QImage drawn(size * scale, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    {
      QPainter painter(&drawn);
      renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * scale)));
    }
    QImage window(size * scale, QImage::Format_RGB32);
    window.setDevicePixelRatio(scale);
    {
      QPainter painter(&window);
      canvas_.paint(painter, QRect(QPoint(0, 0), size));
    }
    // Glyphs and lines come out the same; only curves (dots, ties) may be antialiased a little
    // differently by the two renderers.
    int ink = 0, differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const int a = qGray(drawn.pixel(x, y)), b = qGray(window.pixel(x, y));
        ink += b < 128;
        differing += std::abs(a - b) > 96;
      }
    EXPECT_GT(ink, 3000 * scale * scale);
    EXPECT_LT(differing, ink / 200) << "of " << ink;
  }
}

// A glyph without its twin is embedded as its bitmap; the others stay paths.
TEST_F(SvgTwinTest, GlyphWithoutTwinIsItsBitmap) {
  fs::remove(app_dir_ / "klic.svg");
  const std::string svg = export_example("pec.svg");
  EXPECT_EQ(count(svg, "<image id=\"g0\""), 1) << "the clef is drawn first";
  EXPECT_EQ(count(svg, "<image"), 1);
  EXPECT_GE(count(svg, "<g id=\"g"), 5);
}

}  // namespace
}  // namespace ruvy
