// Our ABC: its exact form, read back by our own reader, and by programs no one here wrote:
// abc2midi plays it into the notes of our own MIDI file, abcm2ps engraves it without a word.
#include "exchange/abc_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "exchange/abc_reader.h"
#include "render/beams.h"
#include "score/reader.h"
#include "score/writer.h"
#include "sound/midi.h"
#include "test_files.h"
#include "tests/melody.h"
#include "tests/tools.h"

namespace ruvy::exchange {
namespace {

namespace fs = std::filesystem;
using ruvy::testing::quoted;
using ruvy::testing::run_command;

Score read_abc(const std::string& abc) {
  ReadResult r = read_abc_text(abc);
  EXPECT_TRUE(r.ok()) << r.error.value_or("") << "\n" << abc;
  return r.score;
}

// A song in F with an upbeat, a repeat with two endings, chords, words and a tie over a bar line.
Score song() {
  return read_abc(
      "X:1\nT:Píseň 100\\%\nC:lidová\nM:3/4\nL:1/8\nQ:1/4=90\nK:F\n"
      "C2 |: \"F\"F2 A2 c2 | \"C7\"B4 G2- | G2 F2 E2 |1 \"F\"F4 C2 :|2 \"F\"F6 ||\n"
      "w:Hou-py hou-py hou, a_ já jsem tu, sám\n");
}

TEST(AbcWriter, TheTuneAsWritten) {
  EXPECT_EQ(to_abc(song(), "jméno souboru"),
            "X:1\n"
            "T:Píseň 100\\%\n"
            "C:lidová\n"
            "M:3/4\n"
            "L:1/8\n"
            "Q:1/4=90\n"
            "K:F\n"
            "C2|: \"F\"F2 A2 c2| \"C7\"B4 G2-| G2 F2 E2|\n"
            "w:Hou-py hou-py hou, a * já jsem\n"
            "[1 \"F\"F4 C2:| [2 \"F\"F6|]\n"
            "w:tu, sám *\n");
}

TEST(AbcWriter, ChordsInAbcSpelling) {
  const std::pair<const char*, const char*> chords[] = {
      {"Ami", "Am"},      {"B", "Bb"},        {"H", "B"},       {"Fis", "F#"},
      {"Es7", "Eb7"},     {"Hmi7", "Bm7"},    {"C+", "Caug"},   {"D/Fis", "D/F#"},
      {"Gmaj7", "Gmaj7"}, {"Asus4", "Asus4"}, {"Cdim", "Cdim"}, {"mi", ""}};
  for (const auto& [czech, abc] : chords) EXPECT_EQ(abc_chord(czech), abc) << czech;
}

TEST(AbcWriter, AccidentalsAsEveryReaderTakesThem) {
  // F sharp, then F in the octave above: a reader that holds the sharp for every octave would
  // take the second as F sharp too, so it gets its natural. A sharp the key does not give is
  // written on every note, as it is drawn.
  const Score s = read_abc("X:1\nT:t\nM:4/4\nL:1/8\nK:C\n^F f F f | _B B2 ^c c ^G2 |]\n");
  const std::string abc = to_abc(s, "t");
  EXPECT_NE(abc.find("^F=f^F=f| ^A ^A2 ^c ^c ^G2|]"), std::string::npos) << abc;
}

// Consecutive rests as one: ABC has no tie for rests, so a rest over a bar line comes back as
// one rest each side of it.
Score rests_joined(Score score) {
  std::vector<Element> joined;
  for (Element& e : score.elements) {
    if (!joined.empty() && !e.is_note && !joined.back().is_note && e.text.empty() &&
        e.repetice == 0 && e.volta == joined.back().volta) {
      joined.back().delka += e.delka;
    } else {
      joined.push_back(std::move(e));
    }
  }
  score.elements = std::move(joined);
  return score;
}

// Score to ABC to score: everything the tune carries comes back.
TEST(AbcWriter, RoundTrip) {
  std::vector<std::pair<std::string, Score>> scores;
  for (const char* name : {"ach-synku", "pec-nam-spadla", "tanec-v-peti"}) {
    ReadResult read = nacti(std::string(RUVY_SOURCE_DIR) + "/examples/" + name + ".xml");
    ASSERT_TRUE(read.ok()) << name;
    read.score.nazev = name;
    scores.emplace_back(name, read.score);
  }
  scores.emplace_back("song", song());
  Score jig = read_abc("X:1\nT:j\nM:6/8\nL:1/8\nQ:3/8=120\nK:D\nd2e f2g|]\n");
  EXPECT_EQ(jig.tempo, 180);
  EXPECT_NE(to_abc(jig, "j").find("\nQ:3/8=120\n"), std::string::npos);
  scores.emplace_back("jig", jig);
  // A line of music that starts with a note and a repeat's end is no field.
  scores.emplace_back("field", read_abc("X:1\nT:f\nM:1/8\nL:1/8\nK:C\n|: C | D | E | F | A :|\n"));
  // Cis at the low end from the key, His and Eis by their names.
  scores.emplace_back("sharps", read_abc("X:1\nT:s\nM:6/8\nL:1/8\nK:E\nC2 E ^G3- | G3 ^A3 | "
                                         "^B6 | ^E3 ^e3 |]\n"));
  for (auto& [name, score] : scores) {
    const ReadResult back = read_abc_text(to_abc(score, name));
    ASSERT_TRUE(back.ok()) << name << ": " << *back.error;
    EXPECT_EQ(sestav_xml(rests_joined(back.score)), sestav_xml(rests_joined(score)))
        << name << "\n"
        << to_abc(score, name);
    EXPECT_EQ(rests_joined(back.score), rests_joined(score)) << name;
    EXPECT_TRUE(back.messages.empty()) << name << ": " << back.messages.front();
  }
}

bool on_path(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class OutsideAbcReader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("abc2midi") || !on_path("abcm2ps"))
      GTEST_SKIP() << "abcmidi and abcm2ps are not installed (scripts/setup.sh installs them)";
  }

  // The notes of a MIDI file as mido reads them: "start length key" in eighths.
  std::string notes_of(const fs::path& mid) {
    const auto c =
        run_command("/usr/bin/python3 " RUVY_SOURCE_DIR "/tests/exchange/midi_notes.py " +
                    quoted(mid.string()));
    EXPECT_EQ(c.status, 0) << c.out;
    return c.out;
  }

  std::vector<std::pair<std::string, Score>> tunes() {
    std::vector<std::pair<std::string, Score>> out;
    for (const char* name : {"ach-synku", "pec-nam-spadla", "tanec-v-peti"}) {
      ReadResult read = nacti(std::string(RUVY_SOURCE_DIR) + "/examples/" + name + ".xml");
      EXPECT_TRUE(read.ok()) << name;
      out.emplace_back(name, read.score);
    }
    out.emplace_back("song", song());
    out.emplace_back("jig", read_abc("X:1\nT:Jig\nM:6/8\nL:1/8\nK:D\n"
                                     "|:\"D\"FAA dAA|\"G\"BAB \"A7\"cBA|1 \"D\"d3 d2 A:|2 "
                                     "\"D\"d3 z3||\n"));
    out.emplace_back("flats", read_abc("X:1\nT:f\nM:4/4\nL:1/8\nK:Eb\n"
                                       "E2 ^F2 G2 =A2 | B4- B2 _e2 | =e2 c2 C4 |]\n"));
    return out;
  }

  test::ScratchDir dir_;
};

TEST_F(OutsideAbcReader, Abc2midiPlaysTheNotesOfOurMidi) {
  for (const auto& [name, score] : tunes()) {
    const fs::path abc = dir_.path() / (name + ".abc"), theirs = dir_.path() / (name + "-abc.mid"),
                   ours = dir_.path() / (name + ".mid");
    test::write_bytes(abc, to_abc(score, name));
    test::write_bytes(ours, midi_file(note_events(score), Tempo{score_tempo(score)}, 1));
    const auto c =
        run_command("abc2midi " + quoted(abc.string()) + " -o " + quoted(theirs.string()));
    ASSERT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out.find("Error"), std::string::npos) << name << ": " << c.out;
    EXPECT_EQ(c.out.find("Warning"), std::string::npos) << name << ": " << c.out;
    const std::string heard = notes_of(theirs);
    EXPECT_FALSE(heard.empty()) << name;
    EXPECT_EQ(heard, notes_of(ours)) << name << "\n" << test::read_bytes(abc);
  }
}

TEST_F(OutsideAbcReader, Abcm2psEngravesItWithoutAWord) {
  for (const auto& [name, score] : tunes()) {
    const fs::path abc = dir_.path() / (name + ".abc"), ps = dir_.path() / (name + ".ps");
    test::write_bytes(abc, to_abc(score, name));
    const auto c = run_command("abcm2ps -O " + quoted(ps.string()) + " " + quoted(abc.string()));
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out.find("rror"), std::string::npos) << name << ": " << c.out;
    EXPECT_EQ(c.out.find("arning"), std::string::npos) << name << ": " << c.out;
    EXPECT_GT(fs::file_size(ps), 1000u) << name;
  }
}

// The beams abcm2ps engraves in its SVG, in order: how many stems each one joins. A beam is a
// filled parallelogram "M x y l dx dy v h l -dx -dy"; a stem "M x y v length", joined to the
// beam where its end meets the beam's edge.
std::vector<int> abcm2ps_beams(const std::string& svg) {
  struct Beam {
    double x, y, dx, dy, h;
  };
  struct Stem {
    double x, end;
  };
  std::vector<Beam> beams;
  std::vector<Stem> stems;
  static const std::regex kBeam(
      R"re(d="M([-\d.]+) ([-\d.]+)l([-\d.]+) ([-\d.]+)v([-\d.]+)l[-\d.]+ [-\d.]+")re");
  static const std::regex kStem(R"re(<path d="M([-\d.]+) ([-\d.]+)v([-\d.]+)" class="stroke")re");
  for (std::sregex_iterator m(svg.begin(), svg.end(), kBeam), end; m != end; ++m)
    beams.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4]),
                     std::stod((*m)[5])});
  for (std::sregex_iterator m(svg.begin(), svg.end(), kStem), end; m != end; ++m)
    stems.push_back({std::stod((*m)[1]), std::stod((*m)[2]) + std::stod((*m)[3])});
  std::vector<int> joined;
  for (const Beam& b : beams) {
    int n = 0;
    for (const Stem& s : stems) {
      if (s.x < b.x - 1 || s.x > b.x + b.dx + 1) continue;
      const double edge = b.y + b.dy * (s.x - b.x) / b.dx;
      if (std::abs(s.end - (edge + b.h / 2)) < std::abs(b.h) / 2 + 1.5) ++n;
    }
    joined.push_back(n);
  }
  return joined;
}

// The beams of our pages and MusicXML: how many pieces each joins.
std::vector<int> our_beams(const Score& score) {
  std::vector<int> joined;
  for (const BeamPart part : beam_parts(cut_into_bars(score))) {
    if (part == BeamPart::begin) joined.push_back(0);
    if (part != BeamPart::none) ++joined.back();
  }
  return joined;
}

TEST_F(OutsideAbcReader, Abcm2psBeamsOurAbcAsOurPagesDo) {
  const std::vector<std::pair<const char*, const char*>> tunes = {
      {"2/4", "M:2/4\nL:1/8\nK:C\nCDEF|GAB2|z CDE|]"},
      {"3/4", "M:3/4\nL:1/8\nK:C\nCDEFGA|B2 cdef|]"},
      {"4/4, the halves", "M:4/4\nL:1/8\nK:G\nCDEFGABc|dcBA G4|CD z E FGAB|]"},
      {"2/2", "M:2/2\nL:1/8\nK:C\nCDEFGABc|C2 DE F4|]"},
      {"3/8", "M:3/8\nL:1/8\nK:C\nCDE|F2 G|]"},
      {"6/8", "M:6/8\nL:1/8\nK:D\nFAA dAA|BAB c2 A|]"},
      {"9/8", "M:9/8\nL:1/8\nK:C\nCDE FGA Bcd|]"},
      {"12/8", "M:12/8\nL:1/8\nK:C\nCDE FGA Bcd cBA|]"},
      {"5/8", "M:5/8\nL:1/8\nK:C\nCDEFG|A3 Bc|]"},
      {"7/8", "M:7/8\nL:1/8\nK:C\nCDEFGAB|c4 BAG|]"},
      {"an upbeat of one eighth", "M:4/4\nL:1/8\nK:C\nG|CDEFGABc|d8|]"},
      {"tied eighths over the bar line", "M:2/4\nL:1/8\nK:C\nC2 DE-|EF G2|]"},
  };
  for (const auto& [name, body] : tunes) {
    SCOPED_TRACE(name);
    const Score score = read_abc(std::string("X:1\nT:t\n") + body + "\n");
    const std::vector<int> ours = our_beams(score);
    ASSERT_FALSE(ours.empty());
    const fs::path abc = dir_.path() / "beams.abc";
    test::write_bytes(abc, to_abc(score, "t"));
    const auto c = run_command("abcm2ps -g -O " + quoted((dir_.path() / "beams.svg").string()) +
                               " " + quoted(abc.string()));
    ASSERT_EQ(c.status, 0) << c.out;
    const std::string svg = test::read_bytes(dir_.path() / "beams001.svg");
    EXPECT_EQ(abcm2ps_beams(svg), ours) << test::read_bytes(abc);
  }
}

}  // namespace
}  // namespace ruvy::exchange
