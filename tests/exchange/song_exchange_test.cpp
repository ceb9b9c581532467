// A song in the other programs' formats: MusicXML's lyrics and harmonies, LilyPond's words and
// chord names, engraved by LilyPond itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/lilypond_writer.h"
#include "exchange/musicxml_writer.h"
#include "score/reader.h"
#include "tests/command.h"
#include "tests/files.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;

Score song() {
  const ReadResult r = nacti(RUVY_SOURCE_DIR "/examples/pec-nam-spadla-s-textem.xml");
  EXPECT_TRUE(r.ok());
  return r.score;
}

std::string shell(const std::string& command, int& status) {
  auto r = ruvy::testing::run_command(command);
  status = r.status;
  return r.out;
}

TEST(SongExchange, MusicXmlCarriesTitleComposerLyricsAndHarmonies) {
  const std::string xml = exchange::to_musicxml(song(), "soubor");
  EXPECT_NE(xml.find("<work><work-title>Pec nám spadla</work-title></work>"), std::string::npos);
  EXPECT_NE(xml.find("<identification><creator type=\"composer\">lidová</creator><encoding>"),
            std::string::npos);
  for (const char* part : {
           "<lyric number=\"1\"><syllabic>single</syllabic><text>Pec</text></lyric>",
           "<lyric number=\"1\"><syllabic>begin</syllabic><text>spad</text></lyric>",
           "<lyric number=\"1\"><syllabic>end</syllabic><text>la,</text></lyric>",
           "<lyric number=\"1\"><syllabic>end</syllabic><text>ví?</text><extend type=\"start\"/>",
           "<lyric number=\"1\"><extend type=\"stop\"/></lyric>",
           "<harmony><root><root-step>C</root-step></root><kind>major</kind></harmony>",
           "<harmony><root><root-step>G</root-step></root><kind "
           "text=\"7\">dominant</kind></harmony>",
       })
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  // A harmony stands before the note it sounds from, inside the measure.
  EXPECT_LT(xml.find("<harmony>"), xml.find("<note>"));
}

TEST(SongExchange, ChordsSpelledAsTheTableInMusicXml) {
  Score s;
  s.elements = {Element{2, 1, 0}, Element{2, 1, 0}};
  s.elements[0].text.set_akord("Esmi7/B");
  s.elements[1].text.set_akord("Fis+");
  const std::string xml = exchange::to_musicxml(s, "");
  EXPECT_NE(xml.find("<root><root-step>E</root-step><root-alter>-1</root-alter></root>"
                     "<kind text=\"mi7\">minor-seventh</kind><bass><bass-step>B</bass-step>"
                     "<bass-alter>-1</bass-alter></bass>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<root-step>F</root-step><root-alter>1</root-alter></root><kind "
                     "text=\"+\">augmented</kind>"),
            std::string::npos);
}

TEST(SongExchange, LilyPondsMelismaInsideAWordIsItsHyphenAlone) {
  // "__" after "--" would have LilyPond draw an extender inside the word as well.
  Score s;
  s.takt = 4;
  for (const char* syllable : {"spa-", "_", "_", "la"}) {
    s.elements.push_back(Element{2, 1, 8});
    s.elements.back().text.set_slabika(syllable);
  }
  const std::string ly = exchange::to_lilypond(s, "t");
  EXPECT_NE(ly.find("\"spa\" -- _ _ \"la\""), std::string::npos) << ly;
}

TEST(SongExchange, LilyPondEngravesTheWordsAndChordNamesWithoutAWarning) {
  const std::string ly = exchange::to_lilypond(song(), "soubor");
  EXPECT_NE(ly.find("title = \"Pec nám spadla\""), std::string::npos);
  EXPECT_NE(ly.find("composer = \"lidová\""), std::string::npos);
  EXPECT_NE(ly.find("\\addlyrics"), std::string::npos);
  EXPECT_NE(ly.find("\"Pec\" \"nám\" \"spad\" -- \"la,\""), std::string::npos) << ly;
  EXPECT_NE(ly.find("\"ví?\" __ _"), std::string::npos) << ly;
  EXPECT_NE(ly.find("\\new ChordNames"), std::string::npos);
  EXPECT_NE(ly.find("g4:7"), std::string::npos) << ly;
  int status = 0;
  shell("command -v lilypond", status);
  ASSERT_EQ(status, 0) << "install lilypond (scripts/setup.sh does)";
  testing::ScratchDir dir;
  std::ofstream(dir.path() / "song.ly") << ly;
  const std::string log =
      shell("cd '" + dir.path().string() + "' && lilypond -l WARNING song.ly", status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(log.find("warning"), std::string::npos) << log;
  EXPECT_EQ(log.find("error"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(dir.path() / "song.pdf"));
  // The words are in LilyPond's PDF as text.
  const std::string text =
      shell("pdftotext -layout '" + (dir.path() / "song.pdf").string() + "' -", status);
  EXPECT_NE(text.find("Pec"), std::string::npos) << text;
  EXPECT_NE(text.find("lidová"), std::string::npos) << text;
}

TEST(SongExchange, LilyPondSongKeepsTheKeyAndTheUpbeat) {
  // An upbeat of a quarter in 3/4 in F major, with words: without \partial LilyPond's bar
  // checks fail, without \key every B flat carries its own sign.
  Score s;
  s.takt = 3;
  s.tonina = -1;
  s.predtakt = 2;
  s.elements = {Element{2, 1, 4}, Element{2, 1, 6}, Element{2, 1, 10}, Element{2, 1, 11},
                Element{6, 1, 6}};
  s.elements[0].text.set_slabika("Ta-");
  s.elements[1].text.set_slabika("dy");
  s.elements[1].text.set_akord("F");
  const std::string ly = exchange::to_lilypond(s, "soubor");
  EXPECT_NE(ly.find("\\addlyrics"), std::string::npos) << ly;
  EXPECT_NE(ly.find("\\key f \\major"), std::string::npos) << ly;
  EXPECT_NE(ly.find("\\partial 8*2"), std::string::npos) << ly;
  EXPECT_NE(ly.find(" bes'4"), std::string::npos) << ly;
  int status = 0;
  testing::ScratchDir dir;
  std::ofstream(dir.path() / "song.ly") << ly;
  const std::string log =
      shell("cd '" + dir.path().string() + "' && lilypond -l WARNING song.ly", status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(log.find("warning"), std::string::npos) << log;
  EXPECT_EQ(log.find("error"), std::string::npos) << log;
}

}  // namespace
}  // namespace ruvy
