// The glyph set: each glyph's bitmap and its twin, read by the one twin reader.
#include "render/glyph_set.h"

#include <gtest/gtest.h>

#include <string>

#include "render/canvas.h"
#include "tests/render/fixture.h"

namespace ruvy {
namespace {

const std::string kHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 17 48\">";

// Path data as other programs write it reads into the same outlines.
TEST(TwinReader, AnyNotationOfTheSameOutlineReadsAlike) {
  const auto ops = [](const std::string& body) {
    const auto twin = parse_twin(kHead + body + "</svg>");
    EXPECT_TRUE(twin) << body;
    return twin ? twin->paths.at(0).xy : std::vector<double>{};
  };
  const std::vector<double> absolute = ops("<path d=\"M2 4L12 4L12 40L2 40Z\"/>");
  EXPECT_EQ(absolute, (std::vector<double>{2, 4, 12, 4, 12, 40, 2, 40}));
  EXPECT_EQ(ops("<path d=\"M2 4H12V40H2Z\"/>"), absolute);
  EXPECT_EQ(ops("<path d=\"m2 4h10v36h-10z\"/>"), absolute);
  EXPECT_EQ(ops("<g><path d=\"M2,4 12,4 12,40 2,40 Z\" fill=\"black\"/></g>"), absolute);
  // A quadratic curve is the cubic with the same ends and control two thirds of the way.
  EXPECT_EQ(ops("<path d=\"M0 0Q3 6 6 0\"/>"), (std::vector<double>{0, 0, 2, 4, 4, 4, 6, 0}));
  const auto twin = parse_twin(kHead +
                               "<path d=\"M1 1L3 3\" fill-rule=\"evenodd\" stroke=\"#000\" "
                               "stroke-width=\"0.3\" stroke-linecap=\"round\"/></svg>");
  ASSERT_TRUE(twin);
  EXPECT_EQ(twin->width, 17);
  EXPECT_EQ(twin->height, 48);
  EXPECT_TRUE(twin->paths[0].even_odd);
  EXPECT_EQ(twin->paths[0].stroke_width, 0.3);
  EXPECT_EQ(twin->paths[0].stroke_cap, "round");
  EXPECT_EQ(twin->paths[0].stroke_join, "miter");
}

TEST(TwinReader, RefusesWhatEveryBackendCannotDrawAlike) {
  const struct {
    const char* why;
    std::string text;
  } refused[] = {
      {"not XML", "this is not a picture"},
      {"another root", "<html><path d=\"M0 0L1 1Z\"/></html>"},
      {"no view box", "<svg><path d=\"M0 0L1 1Z\"/></svg>"},
      {"view box off the origin", "<svg viewBox=\"1 0 6 6\"><path d=\"M0 0L1 1Z\"/></svg>"},
      {"empty view box", "<svg viewBox=\"0 0 0 6\"><path d=\"M0 0L1 1Z\"/></svg>"},
      {"no paths", kHead + "</svg>"},
      {"a circle", kHead + "<circle cx=\"8\" cy=\"20\" r=\"5\"/></svg>"},
      {"an arc command", kHead + "<path d=\"M2 4A5 5 0 0 1 12 4Z\"/></svg>"},
      {"a group that moves its paths",
       kHead + "<g transform=\"scale(2)\"><path d=\"M0 0L1 1Z\"/></g></svg>"},
      {"a colour", kHead + "<path d=\"M0 0L1 1Z\" fill=\"red\"/></svg>"},
      {"markup in the path data", kHead + "<path d=\"M0 0&quot;/&gt;&lt;script/&gt;\"/></svg>"},
      {"empty path data", kHead + "<path d=\"\"/></svg>"},
      {"a line before a move", kHead + "<path d=\"L1 1Z\"/></svg>"},
      {"numbers missing", kHead + "<path d=\"M2 4L\"/></svg>"},
      {"a bad stroke width",
       kHead + "<path d=\"M0 0L1 1Z\" stroke=\"#000\" stroke-width=\"wide\"/></svg>"},
      {"an unknown fill rule", kHead + "<path d=\"M0 0L1 1Z\" fill-rule=\"odd\"/></svg>"},
      {"cut short", kHead + "<path d=\"M0 0L1 1Z\"/>"},
      {"inside a path", kHead + "<path d=\"M0 0L1 1Z\"><path d=\"M0 0L1 1Z\"/></path></svg>"},
  };
  for (const auto& c : refused) EXPECT_FALSE(parse_twin(c.text)) << c.why;
  EXPECT_FALSE(read_twin("/nonexistent/twin.svg"));
}

// A glyph is read once a pass by its path; its twin only when asked for.
TEST(GlyphSet, ReadsEachFileOnceAndMissingBitmapsAreTheDrawingError) {
  testing::AppDir app;
  GlyphSet glyphs;
  const int clef = glyphs.id(app.file("klic.bmp"));
  EXPECT_EQ(glyphs.id(app.file("klic.bmp")), clef);
  EXPECT_EQ(glyphs.id(app.file("ruvy/2.bmp")), clef + 1);
  EXPECT_EQ(glyphs.at(clef).bitmap.width, 2);
  EXPECT_TRUE(glyphs.at(clef).opaque);
  EXPECT_EQ(glyphs.twin(clef), nullptr) << "the fixture has no twins";
  testing::write_file(app.path() + "/klic.svg",
                      std::vector<std::uint8_t>(kHead.begin(), kHead.end()));
  EXPECT_EQ(glyphs.twin(clef), nullptr) << "looked for once";
  glyphs.clear();
  app.remove("klic.bmp");
  try {
    glyphs.id(app.file("klic.bmp"));
    ADD_FAILURE() << "no error";
  } catch (const RenderError& e) {
    EXPECT_EQ(std::string(e.what()), "Nelze načíst obrázek " + app.file("klic.bmp"));
  }
}

}  // namespace
}  // namespace ruvy
