// The whole strip in grey, drawn in strips: what the PNG export encodes.
#include "cairo/strip_image.h"

#include <gtest/gtest.h>

#include "cairo/cairo_canvas.h"
#include "png/grey_png.h"
#include "render/layout.h"
#include "score/reader.h"
#include "tests/cairo/image.h"
#include "tests/files.h"
#include "tests/melody.h"
#include "tests/tools.h"

namespace ruvy {
namespace {

// Long enough for several strips at every scale, with ties, dots and rests across their edges.
Score long_score() {
  std::vector<Element> elements;
  for (int i = 0; i < 50; ++i)
    for (const Element& e : {testing::note(3, 4), testing::note(5, 9), testing::rest(1),
                             testing::note(1, 25), testing::note(2, 0)})
      elements.push_back(e);
  return testing::score_of(4, elements);
}

// The strips meet without a seam: the picture is the one a single canvas draws.
TEST(StripPicture, StripsMeetWithoutSeams) {
  const Score score = long_score();
  for (const int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const GreyPicture picture = strip_picture(score, RUVY_APP_DIR, scale);
    const int width = width_to_px(drawn_width(score));
    ASSERT_GT(width, 8192) << "two strips at 1:1, four at 3:1";
    ASSERT_LT(width * scale, 32767) << "one cairo image holds it";
    ASSERT_EQ(picture.width, width * scale);
    ASSERT_EQ(picture.height, kRasterHeightPx * scale);
    testing::Image whole(picture.width, picture.height);
    CairoCanvas canvas(whole.surface(), View{0, static_cast<double>(scale)});
    draw_score(canvas, score, RUVY_APP_DIR);
    int differ = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        differ += picture.image().row(y)[x] != whole.grey(x, y);
    EXPECT_EQ(differ, 0);
  }
}

// Encoded, the picture is what a PNG reader gives back, at the screen's resolution times the
// scale.
TEST(StripPicture, EncodedAsPng) {
  const ReadResult read = nacti(RUVY_SOURCE_DIR "/examples/ach-synku.xml");
  ASSERT_TRUE(read.ok());
  const GreyPicture picture = strip_picture(read.score, RUVY_APP_DIR, 2);
  testing::ScratchDir dir;
  const auto file = dir.path() / "a.png";
  save_file(file.string(),
            [&](ByteSink& out) { write_grey_png(picture.image(), kScreenDotsPerMeter * 2, out); });
  const testing::GreyFile back = testing::read_png(file);
  ASSERT_EQ(back.width, picture.width);
  ASSERT_EQ(back.height, picture.height);
  EXPECT_TRUE(back.pixels == picture.pixels);
  // IHDR: 8 bits of grey per pixel.
  const std::string bytes = testing::read_bytes(file);
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[24], 8) << "bit depth";
  EXPECT_EQ(bytes[25], 0) << "colour type grey";
}

TEST(StripPicture, AMissingGlyphIsTheDrawingError) {
  testing::ScratchDir dir;
  const ReadResult read = nacti(RUVY_SOURCE_DIR "/examples/ach-synku.xml");
  ASSERT_TRUE(read.ok());
  try {
    strip_picture(read.score, dir.path().string());
    ADD_FAILURE() << "no error";
  } catch (const RenderError& e) {
    EXPECT_EQ(std::string(e.what()), "Nelze načíst obrázek " + dir.path().string() + "/klic.bmp");
  }
}

}  // namespace
}  // namespace ruvy
