// The whole strip in grey, drawn in strips: what the PNG export encodes.
#include "cairo/strip_image.h"

#include <gtest/gtest.h>

#include <string>

#include "cairo/cairo_canvas.h"
#include "png/grey_png.h"
#include "render/layout.h"
#include "render/painter.h"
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

// The same with words under every note and chords over some, which cross the strips' edges too.
Score long_song() {
  std::string xml = "<skladba takt=\"4/4\">";
  const char* words[] = {"Pec", "nám", "spad-", "la,", "kdo-", "pak", "ji", "po-", "sta-", "ví?"};
  for (int i = 0; i < 250; ++i) {
    xml += std::string("<nota delka=\"") + (i % 3 == 0 ? "1.5" : "0.5") + "\" vyska=\"" +
           (i % 2 ? "g" : "e") + "\" slabika=\"" + words[i % 10] + "\"" +
           (i % 4 == 0 ? " akord=\"G7\"" : "") + "/>";
  }
  const ReadResult read = nacti_text(xml + "</skladba>");
  EXPECT_TRUE(read.ok());
  return read.score;
}

// The strips meet without a seam: the picture is the one a single canvas draws.
TEST(StripPicture, StripsMeetWithoutSeams) {
  for (const int scale : {1, 3})
    for (const Score& score : {long_score(), long_song()}) {
      SCOPED_TRACE(scale);
      const GreyPicture picture = strip_picture(score, RUVY_APP_DIR, scale);
      const int width = width_to_px(drawn_width(score));
      ASSERT_GT(width, 8192) << "several strips at every scale";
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

// Black ink on white is grey in every pixel, antialiased text, ties and dots included, at every
// scale and in either way text is set: the picture takes each pixel's blue without checking it.
// A highlight's colour is not grey, and the canvas says so.
TEST(StripPicture, BlackInkOnWhiteIsGreyThroughout) {
  Score song = long_song();
  song.elements[3].text.set_slabika("Ωδή");  // set by a layout, not shaped straight
  for (const int scale : {1, 2, 3})
    for (const Score& score : {long_score(), song}) {
      SCOPED_TRACE(scale);
      const int width = std::min(width_to_px(drawn_width(score)), 3000);
      testing::Image image(width * scale, kRasterHeightPx * scale);
      CairoCanvas canvas(image.surface(), View{0, static_cast<double>(scale)});
      draw_score(canvas, score, RUVY_APP_DIR);
      EXPECT_FALSE(canvas.may_be_coloured());
      int coloured = 0, shades = 0;
      std::vector<bool> seen(256);
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const std::uint32_t p = image.pixel(x, y);
          coloured += (p >> 16 & 0xff) != (p & 0xff) || (p >> 8 & 0xff) != (p & 0xff);
          if (!seen[p & 0xff]) ++shades;
          seen[p & 0xff] = true;
        }
      EXPECT_EQ(coloured, 0);
      EXPECT_GT(shades, 16) << "antialiased";
    }
  testing::Image image(600, kRasterHeightPx);
  CairoCanvas canvas(image.surface());
  canvas.set_highlights({Highlight{0, 9000, 0xff0000}});
  EXPECT_TRUE(canvas.may_be_coloured());
}

// A row known to be grey comes out as the checked conversion gives it, in the tail too.
TEST(StripPicture, GreyRowsTakeTheirBlue) {
  for (int columns : {1, 15, 16, 17, 40, 2048}) {
    std::vector<std::uint32_t> row(columns);
    for (int x = 0; x < columns; ++x) row[x] = 0xff000000u | 0x010101u * ((x * 37 + 11) % 256);
    std::vector<std::uint8_t> checked(columns), straight(columns);
    rgb_row_to_grey(row.data(), checked.data(), columns);
    grey_row_to_grey(row.data(), straight.data(), columns);
    EXPECT_EQ(straight, checked) << columns;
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

// Grey stays as it is, a colour takes the weighted mean, wherever in a row it falls: in a run of
// grey, alone in a run, or in the short tail; the unused top byte never counts.
TEST(StripPicture, RowsTurnGreyByTheWeights) {
  struct Case {
    std::uint32_t pixel;
    std::uint8_t grey;
  };
  const Case cases[] = {
      {0xffffff, 255},
      {0x000000, 0},
      {0x808080, 128},
      {0xff808080, 128},
      {0xff0000, 87},
      {0x00ff00, 127},
      {0x0000ff, 39},
      {0x102030, (16 * 11 + 32 * 16 + 48 * 5) / 32},
      {0x7f7f7e, (127 * 11 + 127 * 16 + 126 * 5) / 32},
  };
  for (const Case& c : cases)
    for (int columns : {1, 15, 16, 17, 40})
      for (int at = 0; at < columns; at += 7) {
        std::vector<std::uint32_t> row(columns, 0x404040);
        row[at] = c.pixel;
        std::vector<std::uint8_t> grey(columns, 1);
        rgb_row_to_grey(row.data(), grey.data(), columns);
        for (int x = 0; x < columns; ++x)
          ASSERT_EQ(grey[x], x == at ? c.grey : 0x40)
              << std::hex << c.pixel << std::dec << " at " << at << " of " << columns;
      }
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

// A view painted from the cut alone is the same pixels as that part of the whole strip, wherever
// it starts: ties, dots, syllables, a held syllable's extender and chords across its edges.
TEST(StripPicture, AViewPaintedFromTheCutIsThatPartOfTheStrip) {
  Score score = long_score();
  for (std::size_t i = 0; i < score.elements.size(); i += 7) {
    score.elements[i].text.set_slabika(i % 2 ? "slo-" : "dlouhé_slovo");
    if (i % 3 == 0) score.elements[i].text.set_akord("Ami");
  }
  score.elements[40].text.set_slabika("drží");
  score.elements[41].text.set_slabika("_");
  const Cut cut = cut_into_bars(score);
  const int width = width_to_px(strip_width(cut));
  testing::Image whole(width, kRasterHeightPx);
  CairoCanvas strip(whole.surface(), View{0, 1});
  draw_cut(strip, cut, RUVY_APP_DIR);
  constexpr int kView = 617;
  for (const int left : {0, 37, 617, 1234, 2000, 4321, width - kView}) {
    SCOPED_TRACE(left);
    testing::Image view(kView, kRasterHeightPx);
    CairoCanvas canvas(view.surface(), View{left * kRasterTwipsPerPx, 1});
    canvas.clear();
    Painter painter(canvas, RUVY_APP_DIR);
    painter.begin_pass();
    paint_cut_view(painter, cut, left * kRasterTwipsPerPx, (left + kView) * kRasterTwipsPerPx);
    int differ = 0;
    for (int y = 0; y < kRasterHeightPx; ++y)
      for (int x = 0; x < kView; ++x) differ += view.pixel(x, y) != whole.pixel(left + x, y);
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
}  // namespace ruvy
