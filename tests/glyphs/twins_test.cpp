// The vector twins beside the glyph bitmaps: the same picture, the same pixel size, vector paths
// only.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kImages = fs::path(RUVY_SOURCE_DIR) / "glyphs" / "images";

std::vector<fs::path> bitmaps() {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(kImages))
    if (e.is_regular_file() && e.path().extension() == ".bmp") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

QImage render_twin(const fs::path& svg, QSize size, double scale) {
  QSvgRenderer renderer(QString::fromStdString(svg.string()));
  EXPECT_TRUE(renderer.isValid()) << svg;
  QImage out(size * scale, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size) * scale));
  return out;
}

class Twins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "twins_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
};

// Drawn at the bitmap's own size, a twin gives the bitmap back: every pixel within a few grey
// levels of antialiasing noise.
TEST_F(Twins, AtOneToOneTheTwinIsTheBitmap) {
  const auto files = bitmaps();
  ASSERT_EQ(files.size(), 48u);
  for (const fs::path& bmp : files) {
    SCOPED_TRACE(bmp.string());
    const QImage bitmap(QString::fromStdString(bmp.string()));
    ASSERT_FALSE(bitmap.isNull());
    const fs::path svg = fs::path(bmp).replace_extension(".svg");
    QSvgRenderer renderer(QString::fromStdString(svg.string()));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize(), bitmap.size());
    EXPECT_EQ(renderer.viewBoxF(), QRectF(QPointF(0, 0), QSizeF(bitmap.size())));
    const QImage twin = render_twin(svg, bitmap.size(), 1);
    int worst = 0, ink = 0;
    for (int y = 0; y < bitmap.height(); ++y)
      for (int x = 0; x < bitmap.width(); ++x) {
        const int a = qGray(bitmap.pixel(x, y)), b = qGray(twin.pixel(x, y));
        worst = std::max(worst, std::abs(a - b));
        ink += a < 128;
      }
    EXPECT_LE(worst, 8);
    EXPECT_GT(ink, 10);
  }
}

// Magnified, the twin stays sharp where the bitmap goes blocky: at 4x an edge of the stem or of
// a rest block is one device pixel wide, not four.
TEST_F(Twins, MagnifiedTheEdgesStaySharp) {
  struct Case {
    const char* name;
    int x, y;  // a point inside a crisp ink column or block, in bitmap pixels
  };
  const Case cases[] = {{"ruvy/2.bmp", 1, 15}, {"ruvy/4U.bmp", 8, 10}, {"pomlky/8.bmp", 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bmp = kImages / c.name;
    const QImage bitmap(QString::fromStdString(bmp.string()));
    ASSERT_FALSE(bitmap.isNull());
    const QImage twin = render_twin(fs::path(bmp).replace_extension(".svg"), bitmap.size(), 4);
    ASSERT_LT(qGray(bitmap.pixel(c.x, c.y)), 10);
    // The row through the point, from the point leftwards: black, then white within one pixel.
    const int y = c.y * 4 + 2;
    int x = c.x * 4 + 2;
    while (x > 0 && qGray(twin.pixel(x, y)) < 10) --x;
    int edge = 0;
    while (x > 0 && qGray(twin.pixel(x, y)) < 245) --x, ++edge;
    EXPECT_LE(edge, 1) << "edge of " << edge << " grey pixels";
  }
}

// The twins hold vector shapes only: one svg root with paths, no pictures or scripts.
TEST_F(Twins, OnlyVectorPaths) {
  for (const fs::path& bmp : bitmaps()) {
    const fs::path svg = fs::path(bmp).replace_extension(".svg");
    SCOPED_TRACE(svg.string());
    QFile file(QString::fromStdString(svg.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::set<std::string> elements;
    int paths = 0;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      elements.insert(xml.name().toString().toStdString());
      if (xml.name() == u"path") {
        ++paths;
        EXPECT_FALSE(xml.attributes().value("d").isEmpty());
      }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(elements, (std::set<std::string>{"svg", "path"}));
    EXPECT_GE(paths, 1);
  }
}

}  // namespace
