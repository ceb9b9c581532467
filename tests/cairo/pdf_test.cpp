// The pages as cairo writes them into PDF, read back by poppler.
#include "pdf/pdf_export.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "render/pieces.h"
#include "tests/files.h"
#include "tests/melody.h"
#include "tests/tools.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::run_command;

Score melody(int bars) {
  std::vector<Element> elements;
  for (int i = 0; i < bars; ++i)
    for (const Element& e : {testing::note(2, 4), testing::note(1, 9), testing::note(1, 0),
                             testing::note(3, 26), testing::rest(1)})
      elements.push_back(e);
  return testing::score_of(4, elements);
}

class CairoPdf : public ::testing::Test {
 protected:
  fs::path write(const Score& score, const PageSetup& setup, const char* name = "out.pdf") {
    const fs::path file = dir_.path() / name;
    save_file(file.string(), [&](ByteSink& out) { write_pdf(score, setup, RUVY_APP_DIR, out); });
    return file;
  }
  testing::ScratchDir dir_;
};

// The title and the page numbers are text a reader finds, Czech letters and all.
TEST_F(CairoPdf, PdftotextFindsTheTitleAndThePageNumbers) {
  PageSetup setup;
  setup.title = "Žluťoučký kůň úpěl ďábelské ódy";
  const Score score = melody(250);
  const std::size_t pages = lay_out_pages(cut_into_bars(score), setup).pages.size();
  ASSERT_GE(pages, 3u);
  const fs::path pdf = write(score, setup);
  const testing::Command text = run_command("pdftotext -enc UTF-8 " + quoted(pdf.string()) + " -");
  ASSERT_EQ(text.status, 0) << text.out;
  // pdftotext ends each page with a form feed.
  std::vector<std::string> page_texts(1);
  for (char c : text.out) {
    if (c == '\f') {
      page_texts.emplace_back();
    } else {
      page_texts.back() += c;
    }
  }
  ASSERT_GE(page_texts.size(), pages);
  EXPECT_NE(page_texts[0].find(setup.title), std::string::npos) << page_texts[0];
  for (std::size_t p = 1; p < pages; ++p) {
    SCOPED_TRACE(p + 1);
    EXPECT_EQ(page_texts[p].find(setup.title), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        page_texts[p], std::regex("(^|\\n)\\s*" + std::to_string(p + 1) + "\\s*(\\n|$)")))
        << page_texts[p];
  }
  // The first page has no number.
  EXPECT_FALSE(std::regex_search(page_texts[0], std::regex("(^|\\n)\\s*1\\s*(\\n|$)")));
  const testing::Command info = run_command("pdfinfo " + quoted(pdf.string()));
  EXPECT_NE(info.out.find("Title:           " + setup.title + "\n"), std::string::npos) << info.out;
}

// The fonts of a page as pdffonts lists them: name, type and the emb, sub and uni columns.
struct FontRow {
  std::string line;
  bool glyphs = false;  // the font of the score's glyphs
};
std::vector<FontRow> font_rows(const fs::path& pdf) {
  const testing::Command fonts = run_command("pdffonts " + quoted(pdf.string()));
  EXPECT_EQ(fonts.status, 0) << fonts.out;
  std::vector<FontRow> rows;
  std::istringstream lines(fonts.out);
  std::string line;
  for (int i = 0; std::getline(lines, line); ++i)
    if (i >= 2)
      rows.push_back({line, line.find("RuvyGlyphs") != std::string::npos});  // past the header
  return rows;
}

// The text is in the serif face, embedded as a subset with its Unicode mapping; the only other
// font is the glyphs'.
TEST_F(CairoPdf, TheSerifFaceIsEmbeddedAsASubsetWithItsUnicode) {
  PageSetup setup;
  setup.title = "Píseň č. 5";
  int serif = 0;
  for (const FontRow& row : font_rows(write(melody(150), setup))) {
    if (row.glyphs) continue;
    ++serif;
    EXPECT_NE(row.line.find("NotoSerif-Regular"), std::string::npos) << row.line;
    EXPECT_TRUE(std::regex_search(row.line, std::regex("yes +yes +yes"))) << row.line;
  }
  EXPECT_GE(serif, 1);
}

// The glyphs, dots and lines are glyphs of a font of our own, embedded as a compact font
// (CFF: its glyph programs copied, not printed as numbers), each glyph defined once in it and
// shown wherever it stands: a long melody takes a few bytes per note, no more fonts for ten times
// the notes, and the notes give a reader no text (pdftotext finds only the title and page
// numbers, checked above, and no replacement characters).
TEST_F(CairoPdf, GlyphsAreOneFontShownByReference) {
  const fs::path short_file = write(melody(40), PageSetup{}, "a.pdf");
  const fs::path long_file = write(melody(400), PageSetup{}, "b.pdf");
  std::vector<int> glyph_fonts;
  for (const fs::path& file : {short_file, long_file}) {
    int fonts = 0;
    for (const FontRow& row : font_rows(file)) {
      if (!row.glyphs) continue;
      ++fonts;
      EXPECT_NE(row.line.find("CID Type 0C"), std::string::npos) << row.line;
      EXPECT_TRUE(std::regex_search(row.line, std::regex("yes +yes +yes"))) << row.line;
    }
    glyph_fonts.push_back(fonts);
    const testing::Command text =
        run_command("pdftotext -enc UTF-8 " + quoted(file.string()) + " -");
    EXPECT_EQ(text.out.find("\xEF\xBF\xBD"), std::string::npos) << text.out;
  }
  EXPECT_GE(glyph_fonts[0], 1);
  EXPECT_EQ(glyph_fonts[1], glyph_fonts[0]);
  const std::string short_pdf = testing::read_bytes(short_file);
  const std::string long_pdf = testing::read_bytes(long_file);
  const double per_note = static_cast<double>(long_pdf.size() - short_pdf.size()) / (360 * 5);
  EXPECT_LT(per_note, 40) << "bytes per note";
  RecordProperty("bytes_per_note", std::to_string(per_note));
}

TEST_F(CairoPdf, AnUnwritablePathIsTheSaveError) {
  const std::string path = (dir_.path() / "chybi" / "a.pdf").string();
  try {
    save_file(path, [&](ByteSink& out) { write_pdf(melody(2), PageSetup{}, RUVY_APP_DIR, out); });
    ADD_FAILURE() << "wrote " << path;
  } catch (const SaveError& e) {
    EXPECT_EQ(std::string(e.what()), "Nelze uložit soubor " + path);
  }
}

}  // namespace
}  // namespace ruvy
