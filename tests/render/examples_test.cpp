// One pass over each bundled example with the real glyph images of the application folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "render/layout.h"
#include "render/recording_canvas.h"
#include "score/reader.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> examples() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::path(RUVY_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Examples, DrawWithTheRealGlyphs) {
  if (!fs::exists(fs::path(RUVY_APP_DIR) / "klic.bmp")) {
    GTEST_SKIP() << "no glyph images in " << RUVY_APP_DIR;
  }
  const std::vector<std::string> files = examples();
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const ReadResult read = nacti(file);
    ASSERT_TRUE(read.ok()) << *read.error;

    RecordingCanvas canvas;
    ASSERT_NO_THROW(draw_score(canvas, read.score, RUVY_APP_DIR));
    int notes = 0, staff_lines = 0;
    for (const DrawCall& call : canvas.drawn()) {
      if (const auto* p = std::get_if<rec::Picture>(&call)) {
        EXPECT_GT(p->width, 0);
        // Every glyph lies inside the canvas height.
        EXPECT_GE(p->y, 0);
        EXPECT_LE(p->y + p->height * kRasterTwipsPerPx, kCanvasHeight) << p->path;
        if (p->path.find("/ruvy/") != std::string_view::npos) {
          ++notes;
          // Pieces sit 375 (525 sharpened) apart, so an image must not be wider.
          const bool sharp = p->path.find("/ruvy/#") != std::string_view::npos;
          EXPECT_LE(p->width * kRasterTwipsPerPx, sharp ? 525 : 375) << p->path;
        } else if (p->path.find("/pomlky/") != std::string_view::npos) {
          EXPECT_LE(p->width * kRasterTwipsPerPx, 180) << p->path;
        }
      } else if (const auto* l = std::get_if<rec::Line>(&call); l && l->x1 == 0) {
        ++staff_lines;
      }
    }
    EXPECT_GT(notes, 0);
    EXPECT_EQ(staff_lines, 5);
    EXPECT_GE(canvas.width(), kWindowWidth);
  }
}

}  // namespace
}  // namespace ruvy
