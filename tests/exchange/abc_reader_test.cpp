// ABC tunes read as melodies: each rule in a small tune, the refusals naming their line, and
// tunes in the styles tune books write them.
#include "exchange/abc_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/messages.h"
#include "exchange/read_any.h"
#include "score/pitch.h"
#include "test_files.h"

namespace ruvy::exchange {
namespace {

// The elements as one line: pitch name (or "z" for a rest) and eighths, then "|:" for a repeat's
// start, ":|" for its end, "[1" or "[2" for an ending, the chord in quotes and the syllable
// after "/".
std::string describe(const Score& score) {
  std::string out;
  for (const Element& e : score.elements) {
    if (!out.empty()) out += ' ';
    if (e.repetice & kRepeatStart) out += "|:";
    if (e.volta) out += "[" + std::to_string(e.volta);
    if (!e.text.akord().empty()) out += "\"" + std::string(e.text.akord()) + "\"";
    out += e.is_note ? prevedv(e.vyska) : std::string("z");
    out += std::to_string(static_cast<int>(e.delka));
    if (!e.text.slabika().empty()) out += "/" + std::string(e.text.slabika());
    if (e.repetice & kRepeatEnd) out += ":|";
  }
  return out;
}

// A tune of the given header lines (X: and T: first, K: last unless given) and body.
std::string tune(const std::string& header, const std::string& body) {
  std::string text = "X:1\nT:Píseň\n" + header;
  if (header.find("K:") == std::string::npos) text += "K:C\n";
  return text + body + "\n";
}

std::string left_out(const ReadResult& r) {
  for (const std::string& m : r.messages)
    if (m.starts_with(msg::kLeftOut)) return m.substr(std::string(msg::kLeftOut).size());
  return {};
}

struct Case {
  const char* name;
  std::string abc;
  std::string elements;
  std::string left_out = {};
};

void check(const Case& c) {
  const ReadResult r = read_abc_text(c.abc);
  ASSERT_TRUE(r.ok()) << c.name << ": " << *r.error;
  EXPECT_EQ(describe(r.score), c.elements) << c.name;
  EXPECT_EQ(left_out(r), c.left_out) << c.name;
}

TEST(AbcReader, Lengths) {
  const Case cases[] = {
      {"unit eighth", tune("M:4/4\nL:1/8\n", "A A2 A3 A4 A6 A8"), "A1 A2 A3 A4 A6 A8"},
      {"unit quarter", tune("M:4/4\nL:1/4\n", "A/2 A/ A A3/2 A2 A4"), "A1 A1 A2 A3 A4 A8"},
      {"unit half, a quarter of it", tune("M:4/4\nL:1/2\n", "A// A/4 A"), "A1 A1 A4"},
      {"by the meter: 2/4 is under 0.75, sixteenths", tune("M:2/4\n", "A2 A4"), "A1 A2"},
      {"by the meter: 3/4 is not, eighths", tune("M:3/4\n", "A A2"), "A1 A2"},
      {"by the meter: 6/8 is not either", tune("M:6/8\n", "A3 A"), "A3 A1"},
      {"broken rhythm", tune("L:1/4\n", "A>B A<B"), "A3 H1 A1 H3"},
      {"broken rhythm twice over", tune("L:1/2\n", "A>>B A<<B"), "A7 H1 A1 H7"},
      {"rests", tune("L:1/8\n", "z z2 x3"), "z1 z2 z3"},
      {"whole bars of rest", tune("M:3/4\nL:1/8\n", "Z Z2 A6"), "z6 z12 A6"},
      {"tied notes are one element", tune("L:1/8\n", "A2-A2 B-|B4 c-c"), "A4 H5 c2"},
      {"a tie to another pitch ties nothing", tune("L:1/8\n", "A2-B2"), "A2 H2"},
  };
  for (const Case& c : cases) check(c);
}

TEST(AbcReader, Headers) {
  const auto read = [](const std::string& header) {
    const ReadResult r = read_abc_text(tune(header, "A"));
    EXPECT_TRUE(r.ok()) << header << ": " << r.error.value_or("");
    return r;
  };
  EXPECT_EQ(read("").score.nazev, "Píseň");
  EXPECT_EQ(read("C:lidová\n").score.autor, "lidová");
  EXPECT_EQ(read("C:Jan\nC:Petr\n").score.autor, "Jan, Petr");
  EXPECT_EQ(read("C:lidov\\'a, \\vcesk\\'a\n").score.autor, "lidová, česká");

  const struct {
    const char* meter;
    int beats, unit;
  } meters[] = {{"4/4", 4, 4}, {"C", 4, 4},   {"C|", 2, 2},    {"3/4", 3, 4},
                {"6/8", 6, 8}, {"2/2", 2, 2}, {"2+3/8", 5, 8}, {"12/8", 12, 8}};
  for (const auto& m : meters) {
    const Score s = read(std::string("M:") + m.meter + "\nL:1/8\n").score;
    EXPECT_EQ(s.takt, m.beats) << m.meter;
    EXPECT_EQ(s.jednotka, m.unit) << m.meter;
  }
  EXPECT_EQ(read("").score.takt, 4);  // no meter: 4/4

  const struct {
    const char* key;
    int fifths;
  } keys[] = {{"C", 0},
              {"G", 1},
              {"Em", 1},
              {"E minor", 1},
              {"Bb", -2},
              {"F#", 6},
              {"Ebm", -6},
              {"D dor", 0},
              {"DDor", 0},
              {"A mix", 2},
              {"G Mixolydian", 0},
              {"A Aeo", 0},
              {"E phr", 0},
              {"F lyd", 0},
              {"B loc", 0},
              {"none", 0},
              {"", 0},
              {"G clef=treble", 1}};
  for (const auto& k : keys)
    EXPECT_EQ(read(std::string("K:") + k.key + "\n").score.tonina, k.fifths) << k.key;

  const struct {
    const char* field;
    int tempo;
  } tempos[] = {
      {"Q:1/4=100", 100},   {"Q:3/8=60", 90}, {"Q:1/2=60", 120},  {"Q:\"Allegro\" 1/4=132", 132},
      {"Q:1/4 1/8=40", 60}, {"Q:120", 60},    {"Q: 1/4 = 96", 96}};
  for (const auto& t : tempos)
    EXPECT_EQ(read(std::string("L:1/8\n") + t.field + "\n").score.tempo, t.tempo) << t.field;
  // A tempo only in words, or one the sound cannot play, is left out.
  for (const char* field : {"Q:\"Andante\"", "Q:1/4=1000", "Q:C=100"}) {
    const ReadResult r = read(std::string(field) + "\n");
    EXPECT_EQ(r.score.tempo, 0) << field;
    EXPECT_EQ(left_out(r), "změny tempa") << field;
  }
  // Fields the score has no place for are named in the message.
  EXPECT_EQ(left_out(read("R:reel\nO:Bohemia\nR:polka\n")), "další údaje záhlaví (R:, O:)");
}

TEST(AbcReader, AccidentalsHoldToTheEndOfTheBar) {
  const Case cases[] = {
      {"a sharp holds, the bar line ends it", tune("", "^F F | F"), "Fis1 Fis1 F1"},
      {"a flat is the sharp below", tune("", "_B B _e | B"), "Ais1 Ais1 dis1 H1"},
      {"the key gives it, a natural takes it away", tune("K:G\n", "F =F F | F"), "Fis1 F1 F1 Fis1"},
      {"only in its octave", tune("", "^F f F"), "Fis1 f1 Fis1"},
      {"a tie carries it over the bar line", tune("", "^F2-|F2 F | F"), "Fis4 F1 F1"},
      {"E and B sharp keep their names", tune("", "^E ^B ^e"), "Eis1 His1 eis1"},
      {"double sharps and flats", tune("", "^^F __B"), "G1 A1"},
      {"octave marks", tune("", "C c C' c,"), "C1 c1 c1 C1"},
  };
  for (const Case& c : cases) check(c);
}

TEST(AbcReader, RepeatsAndEndings) {
  const Case cases[] = {
      {"a repeat", tune("", "|: A B :| c"), "|:A1 H1:| c1"},
      {"a repeat from the start", tune("", "A B :| c"), "A1 H1:| c1"},
      {"back to back", tune("", "|: A :: B :|"), "|:A1:| |:H1:|"},
      {"back to back, written apart", tune("", "|: A :|: B :|"), "|:A1:| |:H1:|"},
      {"two endings", tune("", "|: A |1 B :|2 c |]"), "|:A1 [1H1:| [2c1"},
      {"endings in brackets", tune("", "|: A [1 B :| [2 c || d"), "|:A1 [1H1:| [2c1 d1"},
      {"endings after a bar line", tune("", "|: A |[1 B :|[2 c |]"), "|:A1 [1H1:| [2c1"},
      {"a second ending over two bars", tune("", "|: A |1 B :|2 c | d || e"),
       "|:A1 [1H1:| [2c1 [2d1 e1"},
      {"bar lines of every kind", tune("", "A | B || c |] d [| e"), "A1 H1 c1 d1 e1"},
  };
  for (const Case& c : cases) check(c);
}

TEST(AbcReader, ChordsToTheCzechTable) {
  const Case cases[] = {
      {"minor, seventh, a bass", tune("", "\"Am\"A \"G7\"G \"D/F#\"F \"Em7\"E"),
       "\"Ami\"A1 \"G7\"G1 \"D/Fis\"F1 \"Emi7\"E1"},
      {"B flat is B, B natural is H", tune("", "\"Bb\"A \"B\"B \"Bbm\"A \"F#\"F"),
       "\"B\"A1 \"H\"H1 \"Bmi\"A1 \"Fis\"F1"},
      {"other spellings", tune("", "\"Cmaj7\"C \"Cmin\"C \"Caug\"C \"Cdim\"C \"Csus4\"C"),
       "\"Cmaj7\"C1 \"Cmi\"C1 \"C+\"C1 \"Cdim\"C1 \"Csus4\"C1"},
      {"on a rest", tune("", "\"C\"z A"), "\"C\"z1 A1"},
      {"one the table does not hold is left out, named", tune("", "\"C13\"C \"Xy\"D"), "C1 D1",
       "akordy, které tabulka akordů nezná (C13, Xy)"},
      {"an annotation is no chord", tune("", "\"^slowly\"C \"_fine\"D"), "C1 D1",
       "poznámky nad notami"},
  };
  for (const Case& c : cases) check(c);
}

TEST(AbcReader, WordsWithEachSeparator) {
  const Case cases[] = {
      {"syllables and words", tune("", "C D E F |\nw:Ská-kal pes přes"),
       "C1/Ská- D1/kal E1/pes F1/přes"},
      {"_ holds the syllable over a note", tune("", "C D E F\nw:hou_ pes"),
       "C1/hou D1/_ E1/pes F1"},
      {"* skips a note", tune("", "C D E\nw:la * li"), "C1/la D1 E1/li"},
      {"| goes on to the next bar", tune("", "C D | E F | G\nw:la | li lo | lu"),
       "C1/la D1 E1/li F1/lo G1/lu"},
      {"~ joins words on one note", tune("", "C D\nw:a~ten pes"), "C1/a ten D1/pes"},
      {"\\- is a hyphen in the syllable", tune("", "C D\nw:ha\\-ha ho"), "C1/ha-ha D1/ho"},
      {"a further hyphen goes on over a note", tune("", "C D E\nw:a--b"), "C1/a- D1 E1/b"},
      {"rests take no syllable", tune("", "C z D\nw:la li"), "C1/la z1 D1/li"},
      {"a tied note takes one", tune("", "C2-C2 D\nw:la * li"), "C4/la D1/li"},
      {"words go with their own line of music", tune("", "C D\nw:a b\nE F\nw:c d"),
       "C1/a D1/b E1/c F1/d"},
      {"a line without words takes none", tune("", "C D\nE F\nw:c d"), "C1 D1 E1/c F1/d"},
      {"a continued line is one line", tune("", "C D \\\nE F\nw:a b c d"), "C1/a D1/b E1/c F1/d"},
      {"further verses are left out", tune("", "C D\nw:a b\nw:c d"), "C1/a D1/b",
       "další sloky textu"},
      {"words after the tune are left out", tune("", "C D\nW:a b"), "C1 D1", "text pod písní (W:)"},
  };
  for (const Case& c : cases) check(c);
}

TEST(AbcReader, WhatIsLeftOutIsListedOnce) {
  check({"decorations, graces, slurs",
         tune("", "!trill!C .D ~E HF {g}G (AB) +fermata+c T d") + "\n\nX:2\nT:Druhá\nK:C\nC",
         "C1 D1 E1 F1 G1 A1 H1 c1 d1", "další písně, ozdoby, přírazy, legatové obloučky"});
}

TEST(AbcReader, Anacrusis) {
  const ReadResult r = read_abc_text(tune("M:3/4\nL:1/8\n", "A | B6 | c4 A |]"));
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.score.predtakt, 1);
  const ReadResult full = read_abc_text(tune("M:3/4\nL:1/8\n", "A6 | B6 |]"));
  EXPECT_EQ(full.score.predtakt, 0);
  // Behind a repeat sign too.
  EXPECT_EQ(read_abc_text(tune("M:6/8\nL:1/8\n", "|: A | B6 :|")).score.predtakt, 1);
}

TEST(AbcReader, RefusalsNameTheLine) {
  const struct {
    std::string abc;
    int line;
    std::string reason;
  } cases[] = {
      {tune("L:1/8\n", "C D\nC/ D"), 6, "nota nebo pomlka kratší než osmina"},
      {tune("L:1/16\n", "C3"), 5, msg::kDuration},
      {tune("", "(3CDE"), 4, msg::kTuplet},
      {tune("", "C [CEG]"), 4, msg::kChord},
      {tune("V:1\n", "C D\nV:2\nE"), 6, "více hlasů (V:)"},
      {tune("", "C, D"), 4, msg::kRange},
      {tune("", "_C D"), 4, msg::kRange},
      {tune("", "^b"), 4, msg::kRange},
      {tune("M:none\n", "C"), 3, "volný takt (M:none)"},
      {tune("M:3/16\n", "C"), 3, "taktové označení M:3/16, které partitura nepojme"},
      {tune("K:Xyz\n", "C"), 3, "tónina K:Xyz"},
      {tune("M:4/4\n", "C4|\nM:3/4\nD3"), 6, "změna taktu"},
      {tune("", "|: C |: D :|"), 4, "vnořená repetice"},
      {tune("", "C D |: :| E F"), 4, "prázdná repetice"},
      {tune("", "|: C |1 D :|2 E :|3 F"), 4, "třetí nebo další konec"},
      {tune("", "|: C |1,2 D :|"), 4, "konec pro více průchodů"},
      {tune("", "|: C |1 D || E"), 4, "první konec nekončí repeticí :|"},
      {tune("", "C |2 D"), 4, "druhý konec bez prvního"},
      {tune("", "|: C |1 :|2 D"), 4, "první konec bez not"},
  };
  for (const auto& c : cases) {
    const ReadResult r = read_abc_text(c.abc);
    EXPECT_EQ(r.error, std::string(msg::kRefusedLine) + std::to_string(c.line) + ": " + c.reason)
        << c.abc;
  }
  EXPECT_EQ(read_abc_text("nic tu není\n").error,
            std::string(msg::kNotAbc) + "v souboru není žádná píseň (X:)");
  EXPECT_EQ(read_abc_text("X:1\nT:t\nK:C\n").error,
            std::string(msg::kRefusedLine) + "3: píseň nemá žádné noty");
}

TEST(AbcReader, TheFirstTuneOrTheOneAsked) {
  const std::string book =
      "%abc-2.1\n% a tune book\n\nX:3\nT:První\nK:C\nC\n\nX:7\nT:Druhá\nK:G\nD E\n";
  const ReadResult first = read_abc_text(book);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.score.nazev, "První");
  EXPECT_EQ(left_out(first), "další písně");
  const ReadResult seventh = read_abc_text(book, 7);
  ASSERT_TRUE(seventh.ok());
  EXPECT_EQ(seventh.score.nazev, "Druhá");
  EXPECT_EQ(describe(seventh.score), "D1 E1");
  EXPECT_EQ(left_out(seventh), "");  // the tune asked for: no word of the others
  EXPECT_EQ(abc_tunes(book), (std::vector<AbcTune>{{3, "První"}, {7, "Druhá"}}));
  // A title in the body names a part, not the tune; a tune may have none.
  EXPECT_EQ(abc_tunes("X:1\nK:C\nT:díl A\nC\n\nX:2\nT:Jedna % pozn.\nT:Druhý název\nK:C\nD\n"),
            (std::vector<AbcTune>{{1, ""}, {2, "Jedna"}}));
  EXPECT_EQ(read_abc_text(book, 5).error, std::string(msg::kNotAbc) + "píseň X:5 v souboru není");
  // Tune books put together from others may give two tunes one number: each can be asked for.
  const std::string twice = book + "\nX:3\nT:Třetí\nK:F\nF G A\n";
  EXPECT_EQ(read_abc_text(twice, 3).score.nazev, "První");
  EXPECT_EQ(read_abc_text(twice, 3, 1).score.nazev, "Třetí");
  EXPECT_EQ(describe(read_abc_text(twice, 3, 1).score), "F1 G1 A1");
  EXPECT_EQ(read_abc_text(twice, 3, 2).error,
            std::string(msg::kNotAbc) + "píseň X:3 v souboru není");
  EXPECT_TRUE(looks_like_abc(book));
  EXPECT_FALSE(looks_like_abc("<skladba takt=\"4/4\"/>"));
}

// Tunes as tune books write them.
TEST(AbcReader, TuneBookStyles) {
  const Case tunes[] = {
      {"a jig in 6/8 with repeats and endings",
       "X:12\nT:The Kesh\nR:jig\nM:6/8\nL:1/8\nK:G\n"
       "|:GAG GAB|ABA ABd|edd gdd|edB dBA|\n"
       "GAG GAB|ABA ABd|edd gdB|1AGF G2A:|2AGF G3||\n",
       "|:G1 A1 G1 G1 A1 H1 A1 H1 A1 A1 H1 d1 e1 d1 d1 g1 d1 d1 e1 d1 H1 d1 H1 A1 "
       "G1 A1 G1 G1 A1 H1 A1 H1 A1 A1 H1 d1 e1 d1 d1 g1 d1 H1 [1A1 [1G1 [1Fis1 [1G2 [1A1:| "
       "[2A1 [2G1 [2Fis1 [2G3",
       "další údaje záhlaví (R:)"},
      {"a polka in 2/4 with chords",
       "X:1\nT:Polka\nM:2/4\nL:1/8\nK:D\n"
       "|:\"D\"FA AB|\"A7\"ce ed|\"D\"d2 \"G\"B2|\"A7\"A4:|\n",
       "|:\"D\"Fis1 A1 A1 H1 \"A7\"cis1 e1 e1 d1 \"D\"d2 \"G\"H2 \"A7\"A4:|"},
      {"a waltz with words",
       "X:2\nT:Valčík\nM:3/4\nL:1/4\nQ:1/4=144\nK:F\n"
       "C | F A c | c2 A | B2 G | F2 |]\n"
       "w:Šel ma-lý pán, šel po sil-nic_ sám\n",
       "C2/Šel F2/ma- A2/lý c2/pán, c4/šel A2/po Ais4/sil- G2/nic F4/_"},
      {"a tune in a mode",
       "X:3\nT:Dorian\nM:4/4\nL:1/8\nK:E Dorian\n"
       "E2 B2 B2 AB | c2 B2 A2 F2 |]\n",
       "E2 H2 H2 A1 H1 cis2 H2 A2 Fis2"},
  };
  for (const Case& c : tunes) check(c);
  const ReadResult waltz = read_abc_text(tunes[2].abc);
  EXPECT_EQ(waltz.score.tempo, 144);
  EXPECT_EQ(waltz.score.tonina, -1);
  EXPECT_EQ(waltz.score.predtakt, 2);
  EXPECT_EQ(read_abc_text(tunes[3].abc).score.tonina, 2);  // E Dorian has D major's sharps
}

TEST(AbcReader, ReadAnyByNameAndByItsStart) {
  test::ScratchDir dir;
  const std::string abc = tune("", "C D");
  test::write_bytes(dir.path() / "a.abc", abc);
  test::write_bytes(dir.path() / "bez-pripony", abc);
  for (const char* name : {"a.abc", "bez-pripony"}) {
    const Opened o = read_any((dir.path() / name).string());
    EXPECT_EQ(o.format, Format::abc) << name;
    EXPECT_EQ(describe(o.read.score), "C1 D1") << name;
  }
  EXPECT_EQ(read_any_text(abc).format, Format::abc);
  const Opened missing = read_any((dir.path() / "none.abc").string());
  EXPECT_EQ(missing.read.error, std::string(msg::kNotAbc) + "soubor neexistuje");
}

TEST(AbcReader, HostileTextDoesNotBreakIt) {
  // Latin-1 from an old tune book comes out as UTF-8.
  EXPECT_EQ(read_abc_text("X:1\nT:Ji\xF8\xED\nK:C\nC\n").score.nazev, "Ji\u00F8\u00ED");
  for (const std::string& text :
       {std::string("X:1\nK:C\n") + std::string(100000, '('), std::string("X:1\nK:C\nA99999999999"),
        std::string("X:1\nL:1/99999999999\nK:C\nA"), std::string("X:1\nK:C\n\""),
        std::string("X:1\nK:C\n!"), std::string("X:1\nK:C\n[K:"), std::string("X:1\nK:C\nA>>>>>B"),
        std::string("X:1\nM:99999999/4\nK:C\nA"), std::string("X:1\nK:C\n^"),
        std::string("X:1\nK:C\nw:a-b-c\n"), std::string("X:1\nK:C\n|]|]::::[1[2")}) {
    const ReadResult r = read_abc_text(text);
    EXPECT_TRUE(r.ok() || r.error->size() > 0);
  }
}

}  // namespace
}  // namespace ruvy::exchange
