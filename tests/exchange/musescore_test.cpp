// MuseScore 3 reads our MusicXML and writes it back: the same notes, accidentals, key, time and
// repeats come back through our reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/musicxml_reader.h"
#include "exchange/musicxml_writer.h"
#include "score/pitch.h"
#include "score/repeats.h"
#include "test_files.h"
#include "tests/melody.h"
#include "tests/tools.h"

namespace ruvy::exchange {
namespace {

using testing::note;
using testing::rest;

struct Named {
  const char* name;
  Score score;
};

std::vector<Named> scores() {
  std::vector<Named> out;
  // F major in 3/4: the key's B flat, H natural after it, E flat, a sharp and its natural, a
  // tie over the bar line.
  Score naturals;
  naturals.takt = 3;
  naturals.tonina = -1;
  naturals.elements = {note(2, 11), note(2, 12), note(2, 11), note(2, 7), note(2, 6),
                       note(4, 3),  note(2, 4),  rest(2),     note(4, 14)};
  out.push_back({"naturals", naturals});
  // 6/8 in D major with a natural C and a flat's spelling.
  Score six_eight;
  six_eight.takt = 6;
  six_eight.jednotka = 8;
  six_eight.tonina = 2;
  six_eight.elements = {note(3, 4),  note(1, 14), note(2, 15), note(3, 16),
                        note(1, 12), note(2, 13), note(6, 8)};
  out.push_back({"six-eight", six_eight});
  // A repeat with two endings, a repeat back to back with it, one that goes back past them.
  Score repeats;
  repeats.takt = 2;
  repeats.tonina = 1;
  repeats.elements = {note(2, 8),  note(2, 10), note(4, 12), note(4, 14),
                      note(2, 12), note(2, 10), note(4, 8),  note(4, 4)};
  repeats.elements[0].repetice = kRepeatStart;
  repeats.elements[2].repetice = kRepeatEnd;
  repeats.elements[2].volta = 1;
  repeats.elements[3].volta = 2;
  repeats.elements[4].repetice = kRepeatStart;
  repeats.elements[6].repetice = kRepeatEnd;
  out.push_back({"repeats", repeats});
  // An upbeat inside the repeat, so the first ending is a quarter short of its bar.
  out.push_back({"short-first-ending", testing::short_first_ending()});
  return out;
}

// The accidental each note of a MusicXML file shows, "" where none, in order.
std::vector<std::string> accidentals(const std::string& xml) {
  std::vector<std::string> out;
  for (std::size_t at = xml.find("<note"); at != std::string::npos;
       at = xml.find("<note", at + 1)) {
    const std::size_t end = xml.find("</note>", at);
    const std::string n = xml.substr(at, end - at);
    if (n.find("<rest") != std::string::npos) continue;
    const std::size_t a = n.find("<accidental");
    if (a == std::string::npos) {
      out.emplace_back();
      continue;
    }
    const std::size_t from = n.find('>', a) + 1;
    out.push_back(n.substr(from, n.find("</accidental>", from) - from));
  }
  return out;
}

TEST(MuseScore, ReadsOurMusicXmlAndWritesItBackTheSame) {
  if (testing::run_command("command -v mscore3").status != 0)
    GTEST_SKIP() << "MuseScore 3 is not installed (Debian package musescore3)";
  const test::ScratchDir dir;
  for (const Named& s : scores()) {
    const auto ours = dir.path() / (std::string(s.name) + ".musicxml");
    const auto back = dir.path() / (std::string(s.name) + "-back.musicxml");
    const std::string xml = to_musicxml(s.score, s.name);
    test::write_bytes(ours, xml);
    const testing::Command run = testing::musescore_convert(ours, back);
    ASSERT_EQ(run.status, 0) << run.out;
    // MuseScore reads it without a complaint.
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << s.name << ": " << run.out;
    const std::string written = test::read_bytes(back);
    EXPECT_EQ(accidentals(written), accidentals(xml)) << s.name;
    // The final bar line, thin and thick, as the pages draw it.
    const std::string last_measure = written.substr(written.rfind("<measure"));
    EXPECT_NE(last_measure.find("<bar-style>light-heavy</bar-style>"), std::string::npos) << s.name;

    const ReadResult r = read_musicxml_file(back.string());
    ASSERT_TRUE(r.ok()) << s.name << ": " << *r.error;
    EXPECT_EQ(r.score.takt, s.score.takt) << s.name;
    EXPECT_EQ(r.score.jednotka, s.score.jednotka) << s.name;
    EXPECT_EQ(r.score.tonina, s.score.tonina) << s.name;
    ASSERT_EQ(r.score.elements.size(), s.score.elements.size()) << s.name;
    for (std::size_t i = 0; i < s.score.elements.size(); ++i) {
      const Element& a = r.score.elements[i];
      const Element& b = s.score.elements[i];
      EXPECT_EQ(a.delka, b.delka) << s.name << " #" << i;
      EXPECT_EQ(a.is_note, b.is_note) << s.name << " #" << i;
      // The same pitch: our reader spells MusicXML with sharps, so His comes back as c.
      EXPECT_EQ(semitone_of(a.vyska), semitone_of(b.vyska)) << s.name << " #" << i;
      EXPECT_EQ(a.repetice, b.repetice) << s.name << " #" << i;
      EXPECT_EQ(a.volta, b.volta) << s.name << " #" << i;
    }
    EXPECT_EQ(unfold_repeats(r.score.elements), unfold_repeats(s.score.elements)) << s.name;
  }
}

}  // namespace
}  // namespace ruvy::exchange
