/*
 * Builds small MusicXML documents from string helpers, reads them and compares the score, the
 * single message of what was left out, or the exact refusal. The helpers nest: pitch goes into
 * note, notes and attributes into measure, measures into partwise. Table-driven suites cover the
 * rules for melodies and for refusals, reading from text in memory. The Files fixture then writes
 * real files and zip archives into its scratch directory and reads them through read_any, which
 * also settles the format. Expected melodies are built with the melody namespace, because note and
 * rest here produce XML.
 */
#include "exchange/musicxml_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/messages.h"
#include "exchange/musicxml_writer.h"
#include "exchange/mxl.h"
#include "exchange/read_any.h"
#include "test_files.h"
#include "tests/melody.h"

namespace ruvy::exchange {
namespace {

// Small MusicXML documents written by hand: each case shows one rule.
std::string partwise(const std::string& measures, const std::string& more_parts = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
         "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
         "<score-partwise version=\"4.0\"><part-list>"
         "<score-part id=\"P1\"><part-name>A</part-name></score-part>"
         "<score-part id=\"P2\"><part-name>B</part-name></score-part></part-list>"
         "<part id=\"P1\">" +
         measures + "</part>" + more_parts + "</score-partwise>";
}

// The number is text because refusals repeat it as written, and 12a or 0 are allowed. The extra
// attributes go inside the start tag and must bring their own leading space.
std::string measure(const std::string& number, const std::string& content,
                    const std::string& extra = "") {
  return "<measure number=\"" + number + "\"" + extra + ">" + content + "</measure>";
}

// An empty time writes no time element at all, which lets a later bar change the divisions or the
// key without restating the signature. What is passed in more goes between the divisions and the
// time, where MusicXML puts the key; one case uses it for a hand-made time element.
std::string attributes(int divisions, const std::string& time = "4/4",
                       const std::string& more = "") {
  std::string t;
  if (!time.empty()) {
    // Only the slash is looked for, so 3+2/4 gives the beats 3+2 unchanged and the reader has to
    // add them up.
    const auto slash = time.find('/');
    t = "<time><beats>" + time.substr(0, slash) + "</beats><beat-type>" + time.substr(slash + 1) +
        "</beat-type></time>";
  }
  return "<attributes><divisions>" + std::to_string(divisions) + "</divisions>" + more + t +
         "<clef><sign>G</sign><line>2</line></clef></attributes>";
}

// "C4", "F#5", "Bb4": step, alter, octave.
std::string pitch(const std::string& name) {
  // Three letters mean an accidental in the middle, and anything but a sharp sign is taken for a
  // flat. The octave is the last character, so it has one digit. C4 writes no alter element at
  // all.
  std::string alter;
  if (name.size() == 3) alter = name[1] == '#' ? "1" : "-1";
  return "<pitch><step>" + name.substr(0, 1) + "</step>" +
         (alter.empty() ? "" : "<alter>" + alter + "</alter>") + "<octave>" +
         name.substr(name.size() - 1) + "</octave></pitch>";
}

// The duration is in divisions, not eighths: after attributes(2) a quarter is 2, after
// attributes(480) it is 480. Notations, lyrics and sound ties go in through inside, after the
// voice.
std::string note(const std::string& name, int duration, const std::string& inside = "",
                 const std::string& voice = "1") {
  return "<note>" + pitch(name) + "<duration>" + std::to_string(duration) + "</duration>" +
         "<voice>" + voice + "</voice>" + inside + "</note>";
}

// The written tie, inside notations. MusicXML also has a tie element for the sound, passed by hand
// in the case that checks it joins notes as well.
std::string tie_start() { return "<notations><tied type=\"start\"/></notations>"; }
std::string tie_stop() { return "<notations><tied type=\"stop\"/></notations>"; }

std::string rest(int duration, const std::string& voice = "1") {
  return "<note><rest/><duration>" + std::to_string(duration) + "</duration><voice>" + voice +
         "</voice></note>";
}

// The scores the documents should read into (the names note and rest build MusicXML here).
namespace melody = ruvy::testing;

// unit stands last so that the many cases in quarters can leave it out.
struct ReadCase {
  const char* name;
  std::string xml;
  int takt;
  // Lengths are in eighths whatever the divisions. Pitches take two numbers a letter, natural then
  // sharp, and 14 an octave: C4 is 0, F sharp 4 is 7, C5 is 14 and B5 is 26.
  std::vector<Element> elements;
  std::string left_out;  // the list after the message's prefix; empty for no message
  int unit = 4;          // the time signature's lower number
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the base class; it gives the suite its name and its parameter type.
class Melody : public ::testing::TestWithParam<ReadCase> {};

// The first key counts, the same key stated again in a later bar is no change, and a different one
// keeps the first and is reported. Seven sharps still fit; eight do not, which leaves tonina at 0
// and gives the same message as a change.
TEST(Keys, TheFirstKeyIsTheScoresAChangeIsLeftOut) {
  const auto key = [](const std::string& fifths) {
    return "<key><fifths>" + fifths + "</fifths></key>";
  };
  struct Case {
    std::string xml;
    int tonina;
    bool left_out;
  };
  const Case cases[] = {
      {partwise(measure("1", attributes(1, "4/4", key("-3")) + note("E4", 4))), -3, false},
      {partwise(measure("1", attributes(1, "4/4", key("7")) + note("E4", 4))), 7, false},
      // A minor key is read as its relative major: the fifths say it all.
      {partwise(measure("1", attributes(1, "4/4", key("-1") + "") + note("D4", 4))), -1, false},
      {partwise(measure("1", attributes(1, "4/4", key("2")) + note("E4", 4)) +
                measure("2", attributes(1, "", key("2")) + note("E4", 4))),
       2, false},
      {partwise(measure("1", attributes(1, "4/4", key("2")) + note("E4", 4)) +
                measure("2", attributes(1, "", key("-2")) + note("E4", 4))),
       2, true},
      {partwise(measure("1", attributes(1, "4/4", key("8")) + note("E4", 4))), 0, true},
  };
  for (const Case& c : cases) {
    const ReadResult r = read_musicxml_text(c.xml);
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_EQ(r.score.tonina, c.tonina) << c.xml;
    // Checked in both directions: a key that was kept must give no message, and one left out must
    // give exactly the one below.
    EXPECT_EQ(r.messages.empty(), !c.left_out) << c.xml;
    if (c.left_out) {
      EXPECT_EQ(r.messages, std::vector<std::string>{msg::kLeftOut + std::string("předznamenání")});
    }
  }
}

TEST_P(Melody, ReadsAsElements) {
  const ReadCase& c = GetParam();
  const ReadResult result = read_musicxml_text(c.xml);
  ASSERT_TRUE(result.ok()) << *result.error;
  EXPECT_EQ(result.score.takt, c.takt);
  EXPECT_EQ(result.score.jednotka, c.unit);
  EXPECT_EQ(result.score.elements, c.elements);
  // The two branches differ for the sake of the output: when an unwanted message comes, its text
  // is printed, and front() is evaluated only in that failure.
  if (c.left_out.empty()) {
    EXPECT_TRUE(result.messages.empty()) << result.messages.front();
  } else {
    EXPECT_EQ(result.messages, std::vector<std::string>{msg::kLeftOut + c.left_out});
  }
}

// Durations are worked out from the divisions: at 480 a quarter, 720 is a quarter and a half, so 3
// eighths. The piano part has 4 divisions, so its duration of 2 is one eighth. Twelve sixteenths
// are three quarters, hence takt 3 and unit 4. Flats take the number of the sharp below: B flat 4
// is 11, and E flat 5 is 14 + 3 = 17. E sharp becomes F, 6, C flat 5 becomes B4, 12, and B sharp 4
// becomes C5, 14.
INSTANTIATE_TEST_SUITE_P(
    Cases, Melody,
    ::testing::Values(
        ReadCase{"quarters and a rest",
                 partwise(measure("1", attributes(1) + note("C4", 1) + note("D4", 1) + rest(2))),
                 4,
                 {melody::note(2, 0), melody::note(2, 2), melody::rest(4)},
                 ""},
        ReadCase{"fine divisions, dotted values",
                 partwise(measure("1", attributes(480, "3/4") + note("E4", 720) + note("G5", 240) +
                                           note("B5", 480))),
                 3,
                 {melody::note(3, 4), melody::note(1, 22), melody::note(2, 26)},
                 ""},
        ReadCase{"a tie over the bar line is one note",
                 partwise(measure("1", attributes(2, "3/4") + note("G4", 2) +
                                           note("G4", 4, tie_start())) +
                          measure("2", note("G4", 2, tie_stop()) + note("A4", 4))),
                 3,
                 {melody::note(2, 8), melody::note(6, 8), melody::note(4, 10)},
                 ""},
        ReadCase{
            "sound ties alone join too; a tie to another pitch does not",
            partwise(measure("1", attributes(2) + note("C5", 2) +
                                      note("C5", 2, "<tie type=\"start\"/>") +
                                      note("C5", 2, "<tie type=\"stop\"/>") +
                                      note("D5", 1, tie_start()) + note("E5", 1, tie_stop()))),
            4,
            {melody::note(2, 14), melody::note(4, 14), melody::note(1, 16), melody::note(1, 18)},
            ""},
        ReadCase{"notes and rests of no duration are left out",
                 partwise(measure("1", attributes(1) + note("C4", 0) + rest(0) + note("D4", 4))),
                 4,
                 {melody::note(8, 2)},
                 ""},
        ReadCase{"a piano part as notation programs write it: the bass staff is another voice",
                 "<score-partwise version=\"4.0\"><defaults><scaling><millimeters>7"
                 "</millimeters><tenths>40</tenths></scaling></defaults>"
                 "<credit page=\"1\"><credit-words>Title</credit-words></credit>"
                 "<part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part>"
                 "</part-list><part id=\"P1\"><measure number=\"1\" width=\"300\">"
                 "<print><system-layout><top-system-distance>70</top-system-distance>"
                 "</system-layout></print><attributes><divisions>4</divisions><key><fifths>0"
                 "</fifths><mode>major</mode></key><time><beats>2</beats><beat-type>4</beat-type>"
                 "</time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                 "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>"
                 "<note default-x=\"80\"><pitch><step>E</step><octave>5</octave></pitch>"
                 "<duration>2</duration><voice>1</voice><type>eighth</type><stem>down</stem>"
                 "<staff>1</staff><beam number=\"1\">begin</beam></note>"
                 "<note default-x=\"120\"><pitch><step>D</step><octave>5</octave></pitch>"
                 "<duration>2</duration><voice>1</voice><type>eighth</type><stem>down</stem>"
                 "<staff>1</staff><beam number=\"1\">end</beam></note>"
                 "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration>"
                 "<voice>1</voice><type>quarter</type><staff>1</staff></note>"
                 "<backup><duration>8</duration></backup>"
                 "<note><pitch><step>C</step><octave>3</octave></pitch><duration>8</duration>"
                 "<voice>5</voice><type>half</type><staff>2</staff></note>"
                 "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>"
                 "</measure></part></score-partwise>",
                 2,
                 {melody::note(1, 18), melody::note(1, 16), melody::note(2, 14)},
                 "další hlasy"},
        ReadCase{"flats and odd sharps are spelled with sharps",
                 partwise(measure("1", attributes(1, "5/4") + note("Bb4", 1) + note("Eb5", 1) +
                                           note("E#4", 1) + note("Cb5", 1) + note("B#4", 1))),
                 5,
                 {melody::note(2, 11), melody::note(2, 17), melody::note(2, 6), melody::note(2, 12),
                  melody::note(2, 14)},
                 ""},
        // Signatures the score file holds are read as written.
        ReadCase{"6/8 as it is",
                 partwise(measure("1", attributes(2, "6/8") + note("C4", 6))),
                 6,
                 {melody::note(6, 0)},
                 "",
                 8},
        ReadCase{"12/8 as it is",
                 partwise(measure("1", attributes(2, "12/8") + note("C4", 12))),
                 12,
                 {melody::note(12, 0)},
                 "",
                 8},
        ReadCase{"3/8 as it is",
                 partwise(measure("1", attributes(2, "3/8") + note("C4", 3))),
                 3,
                 {melody::note(3, 0)},
                 "",
                 8},
        ReadCase{"9/8 as it is",
                 partwise(measure("1", attributes(2, "9/8") + note("C4", 9))),
                 9,
                 {melody::note(9, 0)},
                 "",
                 8},
        ReadCase{"7/8 as it is",
                 partwise(measure("1", attributes(2, "7/8") + note("C4", 7))),
                 7,
                 {melody::note(7, 0)},
                 "",
                 8},
        ReadCase{"2/2 as it is",
                 partwise(measure("1", attributes(2, "2/2") + note("C4", 8))),
                 2,
                 {melody::note(8, 0)},
                 "",
                 2},
        // A change of the signature is one though the bar stays as long.
        ReadCase{"6/8 then 3/4",
                 partwise(measure("1", attributes(2, "6/8") + note("C4", 6)) +
                          measure("2", attributes(2, "3/4") + note("C4", 6))),
                 6,
                 {melody::note(6, 0), melody::note(6, 0)},
                 "změny taktu",
                 8},
        ReadCase{"6/16 is three eighths in quarters",
                 partwise(measure("1", attributes(2, "12/16") + note("C4", 6))),
                 3,
                 {melody::note(6, 0)},
                 ""},
        ReadCase{"7/4 is seven",
                 partwise(measure("1", attributes(1, "7/4") + note("C4", 7))),
                 7,
                 {melody::note(14, 0)},
                 ""},
        ReadCase{"3+2 beats are five",
                 partwise(measure("1", attributes(1, "3+2/4") + note("C4", 5))),
                 5,
                 {melody::note(10, 0)},
                 ""},
        ReadCase{"unmeasured music is in bars of four beats",
                 partwise(measure("1", attributes(1, "",
                                                  "<time><senza-misura/><beats>3</beats>"
                                                  "<beats>2</beats><beat-type>4</beat-type>"
                                                  "</time>") +
                                           note("C4", 4))),
                 4,
                 {melody::note(8, 0)},
                 ""},
        ReadCase{"no time signature is 4/4",
                 partwise(measure("1", attributes(1, "") + note("C4", 4))),
                 4,
                 {melody::note(8, 0)},
                 ""},
        ReadCase{
            "the second voice is left out, a gap in the first becomes a rest",
            partwise(measure("1", attributes(1) + note("E4", 2) +
                                      "<forward><duration>2</duration><voice>1</voice></forward>"
                                      "<backup><duration>4</duration></backup>" +
                                      note("C4", 4, "", "2")) +
                     measure("2", note("F4", 4, "", "2") +
                                      "<backup><duration>4</duration></backup>" + note("G4", 2))),
            4,
            {melody::note(4, 4), melody::rest(4), melody::note(4, 8), melody::rest(4)},
            "další hlasy"},
        ReadCase{
            "other parts, lyrics, dynamics and the rest are listed once, in a fixed order",
            // A key of nine flats the score cannot hold.
            partwise(measure("1", attributes(1, "4/4", "<key><fifths>-9</fifths></key>") +
                                      "<direction><direction-type><dynamics><f/></dynamics>"
                                      "</direction-type><sound tempo=\"500\"/></direction>" +
                                      note("A4", 4,
                                           "<notations><slur type=\"start\"/></notations>"
                                           "<lyric><text>la</text></lyric>"
                                           "<lyric number=\"2\"><text>lo</text></lyric>")),
                     "<part id=\"P2\">" + measure("1", attributes(1) + note("C4", 4)) + "</part>"),
            4,
            {[] {
              // Built in a lambda called on the spot, because the syllable has to be set after the
              // note is made and the table takes only expressions. The length is 4 quarters, so 8
              // eighths, and A4 is 10.
              Element e = melody::note(8, 10);
              e.text.set_slabika("la");  // the first verse
              return e;
            }()},
            "další nástroje, další sloky textu, dynamiku, tempo, legatové obloučky, předznamenání"},
        // What does not change the melody's rhythm or pitch is left out, named in one message.
        ReadCase{
            "a grace note is left out, the note it leads to stays",
            partwise(measure("1", attributes(2) + "<note><grace slash=\"yes\"/>" + pitch("D4") +
                                      "<voice>1</voice><type>eighth</type></note>" +
                                      note("C4", 8))),
            4,
            {melody::note(8, 0)},
            "přírazy"},
        ReadCase{
            "a grace chord before the first note is left out",
            partwise(measure("1", attributes(1) + "<note><grace/>" + pitch("E4") +
                                      "<voice>1</voice></note><note><grace/><chord/>" +
                                      pitch("G4") + "<voice>1</voice></note>" + note("F4", 4))),
            4,
            {melody::note(8, 6)},
            "přírazy"},
        ReadCase{"a fermata on the last note",
                 partwise(measure("1", attributes(1, "2/4") + note("G4", 1) +
                                           note("C5", 1, "<notations><fermata/></notations>"))),
                 2,
                 {melody::note(2, 8), melody::note(2, 14)},
                 "fermaty"},
        ReadCase{
            "a dynamic on the note",
            partwise(measure("1", attributes(1, "2/4") + note("E4", 2,
                                                              "<notations><dynamics><p/></dynamics>"
                                                              "</notations>"))),
            2,
            {melody::note(4, 4)},
            "dynamiku"},
        ReadCase{"articulations",
                 partwise(measure("1", attributes(1, "2/4") +
                                           note("D5", 1,
                                                "<notations><articulations><staccato/>"
                                                "</articulations></notations>") +
                                           note("D5", 1,
                                                "<notations><articulations><accent/>"
                                                "</articulations></notations>"))),
                 2,
                 {melody::note(2, 16), melody::note(2, 16)},
                 "artikulaci"},
        ReadCase{"grace note, fermata, dynamic, articulation and a second voice in one message",
                 partwise(measure("1", attributes(2, "3/4") + "<note><grace/>" + pitch("B4") +
                                           "<voice>1</voice><type>16th</type></note>" +
                                           note("A4", 2,
                                                "<notations><articulations><tenuto/>"
                                                "</articulations></notations>") +
                                           "<direction><direction-type><dynamics><mf/></dynamics>"
                                           "</direction-type></direction>" +
                                           note("G4", 4, "<notations><fermata/></notations>") +
                                           "<backup><duration>6</duration></backup>" +
                                           note("C4", 6, "", "2"))),
                 3,
                 {melody::note(2, 10), melody::note(4, 8)},
                 "další hlasy, dynamiku, artikulaci, přírazy, fermaty"},
        ReadCase{"a later change of time signature is left out",
                 partwise(measure("1", attributes(1, "3/4") + note("C4", 3)) +
                          measure("2", attributes(1, "2/4") + note("D4", 2))),
                 3,
                 {melody::note(6, 0), melody::note(4, 2)},
                 "změny taktu"},
        ReadCase{"an upbeat is read as the pickup bar",
                 partwise(measure("0", attributes(1, "3/4") + note("D4", 1), " implicit=\"yes\"") +
                          measure("1", note("G4", 3))),
                 3,
                 {melody::note(2, 2), melody::note(6, 8)},
                 ""},
        ReadCase{"score-timewise, first part only",
                 "<score-timewise version=\"4.0\"><part-list/>"
                 "<measure number=\"1\"><part id=\"A\">" +
                     attributes(1, "3/4") + note("C5", 3) + "</part><part id=\"B\">" +
                     note("C4", 3) +
                     "</part></measure>"
                     "<measure number=\"2\"><part id=\"A\">" +
                     note("D5", 1) + rest(2) + "</part></measure></score-timewise>",
                 3,
                 {melody::note(6, 14), melody::note(2, 16), melody::rest(4)},
                 "další nástroje"}));

// The rest between the notes must not pull the lower bound down. D4 is 2 and A5 is 14 + 10 = 24;
// F4, which comes last, lies between them and moves neither.
TEST(MusicXmlReader, PitchBoundsFollowTheNotes) {
  const ReadResult result = read_musicxml_text(partwise(
      measure("1", attributes(1) + note("D4", 1) + rest(1) + note("A5", 1) + note("F4", 1))));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.score.min_vyska, 2);
  EXPECT_EQ(result.score.max_vyska, 24);
}

// error is the complete text the user would see, prefix and bar included, so a change in any piece
// of a message shows up here.
struct RefusalCase {
  const char* name;
  std::string xml;
  std::string error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NamesTheMeasure) {
  const RefusalCase& c = GetParam();
  const ReadResult result = read_musicxml_text(c.xml);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(*result.error, c.error);
}

// The two good bars are whole notes at 2 divisions a quarter. The divisions carry over, so
// durations in the third bar are in eighths unless it brings attributes of its own, as the
// sixteenth case does. The third bar being at fault shows that the refusal counts to the right
// place.
std::string bars(const std::string& third) {
  return partwise(measure("1", attributes(2) + note("C4", 8)) + measure("2", note("D4", 8)) +
                  measure("3", third));
}

// The bar is a string, since the reader repeats the measure's number attribute, such as 12a, and
// does not count bars itself.
std::string refused(const std::string& measure, std::string_view reason) {
  return msg::kRefusedBar + measure + ": " + std::string(reason);
}

// A leaf's text is what came since the last start tag, wherever it stood: a comment does not
// cut it, a child element starts it again, blanks around it do not count, a line break inside
// it does.
TEST(MusicXmlReader, TheTextOfALeaf) {
  // With 4 divisions a quarter, half the number read is the length in eighths, so the result shows
  // which digits were kept.
  const auto with_duration = [](const std::string& text) {
    return partwise(measure("1", attributes(4, "3/4") + "<note>" + pitch("E4") + "<duration>" +
                                     text + "</duration><voice>1</voice></note>"));
  };
  struct Case {
    std::string text;
    int eighths;  // 0: refused
  };
  // Traced: the comment leaves 1 and 2 joined as 12, so 6 eighths. In 9, x, 1, 2 the start of x
  // drops the 9 and leaves 12 again; the inner y starts once more, so only the last 2 remains, 1
  // eighth. The processing instruction does not cut either, giving 44 and 22 eighths. A line break
  // between 1 and 2 makes no number, so that one is refused.
  const Case cases[] = {{"1<!-- x -->2", 6}, {"9<x>1</x>2", 6}, {"9<x>1<y/></x>2", 1},
                        {"\n  4 \n", 2},     {"1\n2", 0},       {"<![CDATA[8]]>", 4},
                        {"<x>4</x>", 2},     {"4<?pi x?>4", 22}};
  for (const Case& c : cases) {
    const ReadResult r = read_musicxml_text(with_duration(c.text));
    if (c.eighths == 0) {
      // error is an optional compared with a string, so a reading that wrongly succeeds fails this
      // check without a dereference.
      EXPECT_EQ(r.error, refused("1", msg::kDuration)) << c.text;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.text << ": " << *r.error;
    ASSERT_FALSE(r.score.elements.empty()) << c.text;
    EXPECT_EQ(r.score.elements.front().delka, static_cast<float>(c.eighths)) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"chord",
                    bars(note("C4", 4) + "<note><chord/>" + pitch("E4") +
                         "<duration>4</duration><voice>1</voice></note>" + note("G4", 4)),
                    refused("3", msg::kChord)},
        RefusalCase{
            "triplet",
            bars(note("C4", 4) + "<note>" + pitch("D4") +
                 "<duration>1</duration><voice>1</voice><time-modification><actual-notes>3"
                 "</actual-notes><normal-notes>2</normal-notes></time-modification></note>"),
            refused("3", msg::kTuplet)},
        RefusalCase{"sixteenth", bars(attributes(4, "") + note("C4", 15) + note("D4", 1)),
                    refused("3", msg::kDuration)},
        // Exactly 2^57 + 1 millionths of a quarter over divisions of a millionth: far too long,
        // not the quarter that 64-bit arithmetic wrapping around would make of it.
        RefusalCase{
            "a duration past 64 bits",
            bars("<attributes><divisions>0.000001</divisions></attributes><note>" + pitch("C4") +
                 "<duration>144115188075.855873</duration><voice>1</voice></note>"),
            refused("3", msg::kDuration)},
        RefusalCase{"forwards whose sum is past 64 bits",
                    bars("<attributes><divisions>999983</divisions></attributes>"
                         "<forward><duration>1</duration></forward>"
                         "<attributes><divisions>999979</divisions></attributes>"
                         "<forward><duration>1</duration></forward>"
                         "<attributes><divisions>999961</divisions></attributes>"
                         "<forward><duration>1</duration></forward>"
                         "<attributes><divisions>999959</divisions></attributes>"
                         "<forward><duration>1</duration></forward>" +
                         note("C4", 8)),
                    refused("3", msg::kDuration)},
        RefusalCase{"below C4", bars(note("B3", 8)), refused("3", msg::kRange)},
        RefusalCase{"flat below C4", bars(note("Cb4", 8)), refused("3", msg::kRange)},
        RefusalCase{"above B5", bars(note("C6", 8)), refused("3", msg::kRange)},
        RefusalCase{"quarter tone",
                    bars("<note><pitch><step>D</step><alter>0.5</alter><octave>4</octave></pitch>"
                         "<duration>8</duration></note>"),
                    refused("3", msg::kMicrotone)},
        RefusalCase{"7/16 bar", partwise(measure("1", attributes(2, "7/16") + note("C4", 7))),
                    refused("1", msg::kTimeSignature)},
        RefusalCase{"33/8 bar", partwise(measure("1", attributes(2, "33/8") + note("C4", 33))),
                    refused("1", msg::kTimeSignature)},
        RefusalCase{"measure named by its number text",
                    partwise(measure("1", attributes(2) + note("C4", 8)) +
                             measure("12a", attributes(4, "") + note("C4", 3))),
                    refused("12a", msg::kDuration)},
        RefusalCase{"not XML", partwise(note("C4", 2)).substr(0, 300),
                    std::string(msg::kNotMusicXml) + msg::kBadXml + "3"},
        RefusalCase{"a score file is not MusicXML",
                    "<skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"C\"/></skladba>",
                    std::string(msg::kNotMusicXml) + msg::kNoScoreRoot},
        RefusalCase{"no notes", partwise(measure("1", attributes(2))),
                    std::string(msg::kNotMusicXml) + msg::kNoNotes}));

// --- files: .mxl archives, the format chosen by name and root, where saving goes

class Files : public ::testing::Test {
 protected:
  test::ScratchDir dir_;
  // One F sharp 4 of three quarters in 3/4, which reads as note(6, 7). It differs from the decoy
  // used below in signature, pitch and length, so a test can tell which document was read.
  const std::string score_ = partwise(measure("1", attributes(1, "3/4") + note("F#4", 3)));

  // The temporary stream closes at the end of its statement, so the file is complete when the path
  // is returned. Binary mode keeps line ends and archive bytes as they are given.
  std::string write(const std::string& name, const std::string& text) {
    const auto path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // An archive made with libzip, as another program would make one.
  std::string zip(const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = (dir_.path() / name).string();
    int err = 0;
    // Truncating matters because a name may be used twice, as c.mxl is in the search for the
    // limit: without it the old archive would be opened and its member would already be there.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // EXPECT and not ASSERT, because ASSERT returns from the function without a value and this one
    // returns a string.
    EXPECT_NE(z, nullptr);
    for (const auto& [entry, text] : entries) {
      // The last argument 0 leaves the buffer with the caller. libzip does not copy the text here,
      // it keeps the pointer until the archive is closed, so the loop takes the entries by
      // reference.
      zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
      // The result is the entry's index, so 0 is a success for the first one and -1 a failure.
      // Entries keep the order of the list, which the tests about the first score depend on.
      EXPECT_GE(zip_file_add(z, entry.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(z), 0);  // the buffers are read here, while `entries` still holds them
    return path;
  }
};

TEST_F(Files, MxlFollowsTheContainer) {
  const std::string container =
      "<?xml version=\"1.0\"?><container><rootfiles>"
      "<rootfile full-path=\"music/song.musicxml\" "
      "media-type=\"application/vnd.recordare.musicxml+xml\"/>"
      "</rootfiles></container>";
  // The decoy stands before the real score in the archive and its name also sorts first. A reader
  // that took the first XML it met would give 4/4 and a C, and the checks on takt and elements
  // would fail.
  const std::string decoy = partwise(measure("1", attributes(1) + note("C4", 4)));
  const std::string path = zip("song.mxl", {{"mimetype", "application/vnd.recordare.musicxml"},
                                            {"META-INF/container.xml", container},
                                            {"aaa.xml", decoy},
                                            {"music/song.musicxml", score_}});
  const Opened opened = read_any(path);
  ASSERT_TRUE(opened.read.ok()) << *opened.read.error;
  EXPECT_EQ(opened.format, Format::musicxml);
  EXPECT_EQ(opened.read.score.takt, 3);
  EXPECT_EQ(opened.read.score.elements, (std::vector<Element>{melody::note(6, 7)}));
}

// With no container file the first score is taken, but an XML file under META-INF does not count
// although it comes first. The name also checks the ending in capitals.
TEST_F(Files, MxlWithoutContainerTakesTheFirstScore) {
  const std::string path = zip("plain.MXL", {{"META-INF/other.xml", "<x/>"}, {"s.xml", score_}});
  const Opened opened = read_any(path);
  ASSERT_TRUE(opened.read.ok()) << *opened.read.error;
  EXPECT_EQ(opened.read.score.elements, (std::vector<Element>{melody::note(6, 7)}));
}

TEST_F(Files, OurOwnMxlReadsBackAsItsMusicXml) {
  Score score;
  score.takt = 3;
  // Twelve eighths, two bars of 3/4 with 6 in each. The first note of 8 crosses the bar line and
  // must come back as one element. The last is A sharp 5, 14 + 11.
  score.elements = {melody::note(8, 4), melody::rest(3), melody::note(1, 25)};
  const std::string bytes = to_mxl(score, "x");
  // The mimetype first and stored, as readers that look at the first bytes expect.
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  // A local file header is 30 bytes long, so the name starts at 30, and its 8 letters put the
  // content at 38. That holds only with an empty extra field and with the member stored
  // uncompressed; either change would move or alter these bytes.
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 34), "application/vnd.recordare.musicxml");
  const Opened opened = read_any(write("own.mxl", bytes));
  ASSERT_TRUE(opened.read.ok()) << *opened.read.error;
  // Compares the whole score, and not just the elements, with what the plain MusicXML of the same
  // score reads as; packing must make no difference.
  EXPECT_EQ(opened.read.score, read_musicxml_text(to_musicxml(score, "x")).score);
  EXPECT_EQ(opened.read.score.elements,
            (std::vector<Element>{melody::note(8, 4), melody::rest(3), melody::note(1, 25)}));
}

// Each way of failing has its own reason behind the common prefix: a zip signature with no archive
// after it, a good archive with no score inside, a file that is not there, an empty file. For a
// folder the bare reason is compared, without the prefix.
TEST_F(Files, BrokenArchivesAreRefused) {
  EXPECT_EQ(read_any(write("bad.mxl", "PK\x03\x04 not really")).read.error,
            std::string(msg::kNotMusicXml) + msg::kBadMxl);
  EXPECT_EQ(read_any(zip("empty.mxl", {{"readme.txt", "hi"}})).read.error,
            std::string(msg::kNotMusicXml) + msg::kNoRootFile);
  EXPECT_EQ(read_any((dir_.path() / "missing.mxl").string()).read.error,
            std::string(msg::kNotMusicXml) + "soubor neexistuje");
  EXPECT_EQ(read_any(write("empty.mxl", "")).read.error,
            std::string(msg::kNotMusicXml) + "soubor je prázdný");
  EXPECT_EQ(read_any(write("empty.musicxml", "")).read.error,
            std::string(msg::kNotMusicXml) + "soubor je prázdný");
  EXPECT_EQ(read_any(dir_.path().string()).read.reason, "je to složka");
}

// The member's limit grows with the archive: at its edge it reads, past it it is refused. The
// melody is padded after its root with spaces, which pack to almost nothing.
std::string padded(const std::string& head, std::uint64_t bytes) {
  std::string member = head;
  // Blanks after the root element are allowed in XML, so the document stays the same melody at any
  // size. resize would also cut, so the size asked for must not be below the head's; the callers
  // keep to that.
  member.resize(bytes, ' ');
  return member;
}

std::string too_big(std::uint64_t limit) {
  // Rounds up to whole MiB: a limit of exactly 64 MiB is shown as 64, and one byte more as 65. The
  // limit in the message is therefore not below the real one.
  return std::string(msg::kNotMusicXml) + msg::kTooBig +
         std::to_string((limit + (1 << 20) - 1) >> 20) + " MiB";
}

// Below 128 KiB of archive the floor holds: to the byte.
TEST_F(Files, MxlMemberAtTheFloorReadsAndOneByteMoreIsRefused) {
  // An archive of size 0 gives the smallest limit there is, so the test takes the floor from the
  // function and does not repeat a number.
  const std::uint64_t floor = mxl_member_limit(0);
  const std::string at_edge = zip("edge.mxl", {{"score.musicxml", padded(score_, floor)}});
  // Confirms that the padding packed small enough for the floor still to be the limit. If the
  // archive had grown past it, the limit would be higher and the byte-exact edge would prove
  // nothing.
  ASSERT_EQ(mxl_member_limit(std::filesystem::file_size(at_edge)), floor);
  const Opened read = read_any(at_edge);
  ASSERT_TRUE(read.read.ok()) << *read.read.error;
  EXPECT_EQ(read.read.score.elements, (std::vector<Element>{melody::note(6, 7)}));
  const std::string over = zip("over.mxl", {{"score.musicxml", padded(score_, floor + 1)}});
  ASSERT_EQ(mxl_member_limit(std::filesystem::file_size(over)), floor);
  EXPECT_EQ(read_any(over).read.error, too_big(floor));
}

// Past it the limit is 512 times the archive. A comment of random hex digits makes the archive
// large; the archive grows a little with the member, so the member as large as its own
// archive's limit is found from two archives (the limit is a straight line in the member),
// then read 0.2% under it and refused 1% over it.
TEST_F(Files, MxlMemberUnderTheGrownLimitReadsAndOverItIsRefused) {
  // Sixteen equally likely digits carry four bits each, so packing can at best about halve the
  // comment. That gives the archive a size which the blanks, packing to almost nothing, could not.
  // Hex digits contain no hyphen, so the comment cannot end early.
  std::string head = score_ + "<!--";
  // A fixed seed, so the digits and the archive sizes repeat from run to run. It must not be zero:
  // the shifts and xors below would then give zero for ever.
  std::uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 260'000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    head += "0123456789abcdef"[x & 15];
  }
  head += "-->";
  // Returns the path with the limit that follows from the finished archive's real size, which is
  // known only after packing.
  const auto archive = [&](const char* name, std::uint64_t member) {
    const std::string path = zip(name, {{"score.musicxml", padded(head, member)}});
    return std::pair{path, mxl_member_limit(std::filesystem::file_size(path))};
  };
  // Two rounds of the member grown to its archive's limit, then the secant's fixed point.
  double m1 = static_cast<double>(archive("a.mxl", head.size()).second);
  // The limit must already be past the floor. Below it the limit is flat, the slope would be 0,
  // and the search would end at the floor, which the test above covers.
  ASSERT_GT(m1, static_cast<double>(mxl_member_limit(0)));
  double l1 = static_cast<double>(archive("b.mxl", static_cast<std::uint64_t>(m1)).second);
  double m2 = l1;
  double edge = m2;
  for (int round = 0; round < 4; ++round) {
    // The limit for a member of m2 bytes. The edge sought is the size at which the two are equal,
    // and within a thousandth the loop takes it as found.
    const double l2 = static_cast<double>(archive("c.mxl", static_cast<std::uint64_t>(m2)).second);
    if (std::abs(l2 - m2) < m2 / 1000) break;
    // How much the limit grows for each byte added to the member, from the last two points
    // measured. It has to stay under 1: otherwise the limit would outrun the member, there would
    // be no edge above, and the next line would divide by zero or go backwards.
    const double slope = (l2 - l1) / (m2 - m1);
    ASSERT_LT(slope, 1.0);
    // Where the line through the two points meets limit = member. With m2 = 100, l2 = 110 and a
    // slope of 0.5 this gives 120, and the limit there is 110 + 0.5 * 20 = 120.
    edge = m2 + (l2 - m2) / (1 - slope);
    // The old point has to be saved before m2 is overwritten, since the next slope needs both.
    m1 = m2, l1 = l2, m2 = edge;
  }
  // Twice the floor leaves no doubt that the growing limit is what is tested below.
  ASSERT_GT(edge, 2.0 * static_cast<double>(mxl_member_limit(0)));

  // The limit shrinks along with the member, but by less, so a member slightly under the edge is
  // inside its own archive's limit. The two checks after it make sure of this, and that the gap is
  // under half a percent, so a reader with a limit noticeably too low would fail.
  const auto under_member = static_cast<std::uint64_t>(edge * 0.998);
  const auto [under, under_limit] = archive("under.mxl", under_member);
  ASSERT_GE(under_limit, under_member);
  ASSERT_LT(under_limit - under_member, under_member / 200) << "close to the edge";
  const Opened read = read_any(under);
  ASSERT_TRUE(read.read.ok()) << *read.read.error;
  EXPECT_EQ(read.read.score.elements, (std::vector<Element>{melody::note(6, 7)}));

  // Above the edge the member grows faster than the limit, as the slope is under 1, so it ends up
  // over it. The message is compared with the limit of this very archive and not with the
  // estimated edge.
  const auto over_member = static_cast<std::uint64_t>(edge * 1.01);
  const auto [over, over_limit] = archive("over.mxl", over_member);
  ASSERT_LT(over_limit, over_member);
  EXPECT_EQ(read_any(over).read.error, too_big(over_limit));
}

// A long score packs well past the floor of 64 MiB; what the program writes it reads back.
TEST_F(Files, OurOwnLargeMxlReadsBack) {
  Score score;
  score.takt = 4;
  // A quarter each, four to a bar, so 107,500 bars. To pass the floor of 64 MiB the MusicXML needs
  // about 156 bytes a note, and the check further down confirms that it does.
  score.elements.assign(430'000, melody::note(2, 0));
  const std::string bytes = to_mxl(score);
  const Opened opened = read_any(write("long.mxl", bytes));
  ASSERT_TRUE(opened.read.ok()) << *opened.read.error;
  // Shows that the test does what it is for: if the writer became terser and the text fell under
  // the floor, this would fail before the case lost its meaning unnoticed.
  EXPECT_GT(to_musicxml(score).size(), mxl_member_limit(0));
  EXPECT_EQ(opened.read.score.elements.size(), 430'000u);
}

// A file is read in pieces: one longer than many pieces, with a comment of several megabytes
// that no piece holds whole and a note after it, reads as the same text in memory does.
TEST_F(Files, LongFileReadInPiecesAsInMemory) {
  // Bar 1 has one note and the 1999 others two each, with different pitches and lengths, so a bar
  // lost or read twice at the edge of a piece changes the count.
  std::string body;
  for (int bar = 1; bar <= 2000; ++bar)
    body += measure(std::to_string(bar), bar == 1 ? attributes(1, "3/4") + note("C4", 3)
                                                  : note("E4", 1) + note("G#4", 2));
  std::string text = partwise(body);
  // Put before the last bar, so that two notes still have to be read after the comment.
  text.insert(text.rfind("<measure"), "<!--" + std::string(5'000'000, 'x') + "-->");
  ASSERT_GT(text.size(), std::size_t{5} << 20);
  const ReadResult from_file = read_any(write("long.musicxml", text)).read;
  const ReadResult from_text = read_musicxml_text(text);
  ASSERT_TRUE(from_file.ok()) << from_file.error.value_or("");
  EXPECT_EQ(from_file.score, from_text.score);
  EXPECT_EQ(from_file.score.elements.size(), 1u + 2 * 1999);
  // Cut anywhere, the file is not MusicXML, and says on which line it broke.
  const ReadResult cut = read_any(write("cut.musicxml", text.substr(0, text.size() - 20))).read;
  // Twenty characters off the end remove the root's end tag, which is 17 long, and the last three
  // of the part's. The file and the text in memory must break with the same message, line
  // included.
  EXPECT_EQ(cut.error, read_musicxml_text(text.substr(0, text.size() - 20)).error);
  // Needed beside the comparison, since two readings that both succeeded would have equal, empty
  // errors.
  EXPECT_TRUE(cut.error.has_value());
}

TEST_F(Files, FormatFromNameAndRoot) {
  struct Case {
    const char* name;
    std::string text;
    Format format;
  };
  // The same melody in the program's own format: the length counts quarters there, so 3 is 6
  // eighths, and Fis is 7. The line ends are CR LF on purpose, and write() keeps them.
  const std::string skladba =
      "<skladba takt=\"3/4\">\r\n  <nota delka=\"3\" vyska=\"Fis\"/>\r\n</skladba>";
  // The two .xml files have the same ending and differ only in their root, which therefore has to
  // decide. The ending is also tried in mixed case, and the .txt file has one that names neither
  // format.
  for (const Case& c :
       {Case{"a.musicxml", score_, Format::musicxml}, Case{"b.MusicXML", score_, Format::musicxml},
        Case{"c.xml", score_, Format::musicxml}, Case{"d.xml", skladba, Format::skladba},
        Case{"e.txt", skladba, Format::skladba}}) {
    const Opened opened = read_any(write(c.name, c.text));
    ASSERT_TRUE(opened.read.ok()) << c.name << ": " << *opened.read.error;
    EXPECT_EQ(opened.format, c.format) << c.name;
    // Both forms of the same melody read into the same score.
    EXPECT_EQ(opened.read.score.takt, 3) << c.name;
    EXPECT_EQ(opened.read.score.elements, (std::vector<Element>{melody::note(6, 7)})) << c.name;
  }
}

// A .xml file is looked at only as far as its root, up to a megabyte in: a long comment before
// it, the root's tag across the pieces the file is read in, or too far in to be looked for.
TEST_F(Files, TheRootIsLookedForUpToAMegabyteIn) {
  // Splits the score just before its root tag, so that a comment can stand between the doctype and
  // the root, where XML allows one.
  const std::string doctype = score_.substr(0, score_.find("<score-partwise"));
  const std::string root = score_.substr(doctype.size());
  const auto padded = [&](std::size_t root_at) {
    // Seven characters of the comment are its own marks; the rest is filled so that the root
    // starts exactly at root_at. The sizes are unsigned, so root_at must be past the doctype and
    // those seven.
    const std::size_t fill = root_at - doctype.size() - std::string("<!---->").size();
    return doctype + "<!--" + std::string(fill, 'x') + "-->" + root;
  };
  // The root's start tag is 30 characters long. From 5 before 2^14 it straddles that offset, from
  // 64 before 2^20 it still ends inside the megabyte, and from 8 before it runs over. Once the
  // root is not found, the file is taken for the program's own format.
  const struct {
    std::size_t root_at;
    Format format;
  } cases[] = {{(1u << 14) - 5, Format::musicxml},
               {(1u << 19) + 3, Format::musicxml},
               {(1u << 20) - 64, Format::musicxml},
               {(1u << 20) - 8, Format::skladba},  // the tag ends past the megabyte
               {(1u << 20) + 100, Format::skladba}};
  for (const auto& c : cases) {
    const std::string text = padded(c.root_at);
    // Checks the padding itself: a root one character off would still pass most rows and leave the
    // tight ones testing another place.
    ASSERT_EQ(text.find("<score-partwise"), c.root_at);
    const Opened opened = read_any(write("late.xml", text));
    EXPECT_EQ(opened.format, c.format) << c.root_at;
    // For the rows past the megabyte only the format is checked, since a MusicXML text taken for
    // the other format is no melody to compare.
    if (c.format == Format::musicxml) {
      ASSERT_TRUE(opened.read.ok()) << c.root_at << ": " << *opened.read.error;
      EXPECT_EQ(opened.read.score.elements, (std::vector<Element>{melody::note(6, 7)}))
          << c.root_at;
    }
  }
}

// The ending becomes .xml, and a number is added only while the name is taken. A source that is
// itself called tune.xml takes its own name, so saving beside it does not overwrite it; with
// tune-1.xml there too the next is tune-2.xml. The last path names a file that was not written,
// and its answer still comes from the name.
TEST_F(Files, SavedBesideUnderAFreeName) {
  const std::string musicxml = write("song.musicxml", score_);
  EXPECT_EQ(skladba_path_beside(musicxml), (dir_.path() / "song.xml").string());
  const std::string xml = write("tune.xml", score_);
  EXPECT_EQ(skladba_path_beside(xml), (dir_.path() / "tune-1.xml").string());
  // Only the file's being there counts; what it holds is no score.
  write("tune-1.xml", "taken");
  EXPECT_EQ(skladba_path_beside(xml), (dir_.path() / "tune-2.xml").string());
  EXPECT_EQ(skladba_path_beside((dir_.path() / "x.mxl").string()),
            (dir_.path() / "x.xml").string());
}

// The messages that name a limit take it from the limit; they read as they always did.
TEST(Messages, LimitsNamedFromTheirConstants) {
  // The limit is written in two notations, and both have to agree with the pitch numbers: C is C4,
  // number 0, and h is B5, number 26.
  EXPECT_EQ(msg::kRange, "tón mimo rozsah C až h (C4 až B5)");
  // 16383 quarters are 32766 eighths, the unit elements are counted in. A change of the limit
  // shows here as a changed text.
  EXPECT_EQ(msg::kTooLong, "nota nebo pomlka delší než 16383 čtvrťových dob");
}

}  // namespace
}  // namespace ruvy::exchange
