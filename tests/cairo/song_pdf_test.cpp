// A song's pages as poppler reads them: the title, the author and the words are text, in order
// as the page shows them (pdftotext -layout; its default reading order takes the widely spaced
// syllables for columns).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pdf/pdf_export.h"
#include "score/reader.h"
#include "tests/files.h"
#include "tests/tools.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::run_command;

TEST(SongPdf, PdftotextGivesTitleAuthorAndWordsInOrder) {
  const ReadResult song = nacti(RUVY_SOURCE_DIR "/examples/pec-nam-spadla-s-textem.xml");
  ASSERT_TRUE(song.ok());
  testing::ScratchDir dir;
  const fs::path pdf = dir.path() / "song.pdf";
  PageSetup setup;
  setup.title = "pec-nam-spadla-s-textem";  // the file's name gives way to the song's title
  save_file(pdf.string(), [&](ByteSink& out) { write_pdf(song.score, setup, RUVY_APP_DIR, out); });
  const testing::Command text =
      run_command("pdftotext -layout -enc UTF-8 " + quoted(pdf.string()) + " -");
  ASSERT_EQ(text.status, 0) << text.out;
  EXPECT_EQ(text.out.find("pec-nam-spadla"), std::string::npos);
  // The words of the file, each syllable found after the one before it.
  std::size_t at = 0;
  for (const char* word : {"Pec nám spadla", "lidová", "Pec", "nám", "spad", "la,", "pec", "kdo",
                           "pak", "po", "sta", "ví?", "Sta", "rý", "pe", "kař", "ne", "u", "mí."}) {
    const std::size_t found = text.out.find(word, at);
    ASSERT_NE(found, std::string::npos) << word << " after " << at << " in\n" << text.out;
    at = found + std::string(word).size();
  }
  const testing::Command info = run_command("pdfinfo " + quoted(pdf.string()));
  EXPECT_NE(info.out.find("Title:           Pec nám spadla\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Author:          lidová\n"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace ruvy
