// The two writers on small scores: what each bar holds, as text another program reads.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "exchange/lilypond_writer.h"
#include "exchange/musicxml_reader.h"
#include "exchange/musicxml_writer.h"
#include "exchange/title.h"
#include "score/reader.h"
#include "tests/melody.h"

namespace ruvy::exchange {
namespace {

using testing::note;
using testing::rest;
using testing::score_of;

// The music between the time signature and the end of the staff, the final bar line aside
// (FinalBarLine tests it).
std::string music(const std::string& ly) {
  const auto from = ly.find('\n', ly.find("\\time ")) + 1;
  const auto to = ly.find("\n  }", from);
  std::string m = ly.substr(from, to - from);
  if (m.ends_with(" \\bar \"|.\"")) m.resize(m.size() - 10);
  std::string flat;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (m[i] == '\n') {
      while (i + 1 < m.size() && m[i + 1] == ' ') ++i;
      flat += " / ";
    } else if (!(flat.empty() && m[i] == ' ')) {
      flat += m[i];
    }
  }
  return flat;
}

struct LyCase {
  const char* name;
  Score score;
  std::string music;  // bars joined by " / "
};

void PrintTo(const LyCase& c, std::ostream* os) { *os << c.name; }

class LilyPondMusic : public ::testing::TestWithParam<LyCase> {};

TEST(LilyPondFinalBarLine, ThePieceEndsThinAndThickUnlessARepeatEndsIt) {
  const std::string plain = to_lilypond(score_of(4, {note(8, 4), note(2, 4)}));
  EXPECT_NE(plain.find("e'4 \\bar \"|.\"\n  }"), std::string::npos) << plain;
  Score repeated = score_of(4, {note(8, 4), note(8, 4)});
  repeated.elements[0].repetice = kRepeatStart;
  repeated.elements[1].repetice = kRepeatEnd;
  const std::string ly = to_lilypond(repeated);
  EXPECT_NE(ly.find("\\repeat volta"), std::string::npos) << ly;
  EXPECT_EQ(ly.find("\\bar"), std::string::npos) << ly;
}

TEST_P(LilyPondMusic, FollowsTheDrawing) {
  EXPECT_EQ(music(to_lilypond(GetParam().score)), GetParam().music);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LilyPondMusic,
    ::testing::Values(
        LyCase{"four quarters fill a bar",
               score_of(4, {note(2, 4), note(2, 4), note(2, 4), note(2, 4)}), "e'4 e'4 e'4 e'4 |"},
        LyCase{"a whole note in 3/4 is cut at the bar line and tied", score_of(3, {note(8, 4)}),
               "e'2.~ | / e'4"},
        LyCase{"a rest of ten eighths: whole rest, bar line, quarter rest", score_of(4, {rest(10)}),
               "r1 | / r4"},
        LyCase{"two tied whole bars", score_of(4, {note(16, 0)}), "c'1~ | / c'1 |"},
        LyCase{"breakdown values keep their inner tie", score_of(4, {note(5, 21), note(3, 26)}),
               "fis''2~ fis''8 b''4. |"},
        LyCase{"sharps without names and the lowest and highest codes",
               score_of(4, {note(1, 5), note(1, 13), note(1, 19), note(1, 0), note(4, 26)}),
               "eis'8 bis'8 eis''8 c'8 b''2 |"},
        LyCase{"zero slots are left out", score_of(3, {note(2, 2), rest(0), note(4, 6)}),
               "d'4 f'2 |"},
        LyCase{"a bar of seven beats", score_of(7, {note(14, 8), rest(14)}),
               "g'1.~ g'4 | / r1. r4 |"}));

TEST(LilyPondWriter, HeaderClefAndTime) {
  const std::string ly = to_lilypond(score_of(5, {note(2, 0)}), "Tanec \"v\" pěti");
  EXPECT_EQ(ly.rfind("\\version \"2.24.0\"\n", 0), 0u);
  EXPECT_NE(ly.find("title = \"Tanec \\\"v\\\" pěti\""), std::string::npos) << ly;
  EXPECT_NE(ly.find("\\clef treble\n    \\time 5/4\n"), std::string::npos) << ly;
}

// The text of the first <tag> in `xml`, empty when there is none.
std::string text_of(const std::string& xml, const std::string& tag) {
  const auto b = xml.find("<" + tag + ">");
  if (b == std::string::npos) return std::string();
  const auto s = b + tag.size() + 2;
  return xml.substr(s, xml.find("</" + tag + ">", s) - s);
}

// The notes of the MusicXML, one line each: measure, pitch or rest, duration, type, dots, ties.
std::vector<std::string> notes(const std::string& xml) {
  std::vector<std::string> out;
  std::string measure;
  for (std::size_t at = 0; (at = xml.find('<', at)) != std::string::npos; ++at) {
    if (xml.compare(at, 17, "<measure number=\"") == 0) {
      measure = xml.substr(at + 17, xml.find('"', at + 17) - at - 17);
    }
    if (xml.compare(at, 6, "<note>") != 0) continue;
    const std::string note = xml.substr(at, xml.find("</note>", at) - at);
    const auto inner = [&](const std::string& tag) { return text_of(note, tag); };
    std::string line = measure + " ";
    line += note.find("<rest/>") != std::string::npos ? "rest"
                                                      : inner("step") +
                                                            (inner("alter") == "1"    ? "#"
                                                             : inner("alter") == "-1" ? "b"
                                                                                      : "") +
                                                            inner("octave");
    line += " " + inner("duration") + " " + inner("type");
    if (note.find("<dot/>") != std::string::npos) line += ".";
    if (note.find("<tie type=\"stop\"/>") != std::string::npos) line += " stop";
    if (note.find("<tie type=\"start\"/>") != std::string::npos) line += " start";
    // The notation ties must match the sound ties.
    EXPECT_EQ(note.find("<tie type=\"stop\"/>") != std::string::npos,
              note.find("<tied type=\"stop\"/>") != std::string::npos);
    EXPECT_EQ(note.find("<tie type=\"start\"/>") != std::string::npos,
              note.find("<tied type=\"start\"/>") != std::string::npos);
    out.push_back(line);
  }
  return out;
}

TEST(MusicXmlWriter, MeasuresAndNotesAsDrawn) {
  // 3/4: a whole note cut at the bar line, a rest across the next one, then a sharp.
  const std::string xml = to_musicxml(score_of(3, {note(8, 4), rest(6), note(0, 0), note(5, 21)}));
  EXPECT_EQ(notes(xml), (std::vector<std::string>{
                            "1 E4 6 half. start",
                            "2 E4 2 quarter stop",
                            "2 rest 4 half",
                            "3 rest 2 quarter",
                            "3 F#5 4 half start",
                            "4 F#5 1 eighth stop",
                        }));
  EXPECT_NE(xml.find("<score-partwise version=\"4.0\">"), std::string::npos);
  EXPECT_NE(xml.find("<divisions>2</divisions>"), std::string::npos);
  EXPECT_NE(xml.find("<time><beats>3</beats><beat-type>4</beat-type></time>"), std::string::npos);
  EXPECT_NE(xml.find("<clef><sign>G</sign><line>2</line></clef>"), std::string::npos);
  // One set of attributes, in the first measure; four measures, the last incomplete.
  EXPECT_EQ(xml.find("<attributes>"), xml.rfind("<attributes>"));
  EXPECT_EQ(xml.find("<measure number=\"5\""), std::string::npos);
}

// The pitch and the drawn sign of each note: "F#4 sharp", "F4 natural", "Bb4" (no sign drawn).
std::vector<std::string> signs(const std::string& xml) {
  std::vector<std::string> out;
  for (std::size_t at = 0; (at = xml.find("<note>", at)) != std::string::npos; ++at) {
    const std::string note = xml.substr(at, xml.find("</note>", at) - at);
    const auto inner = [&](const std::string& tag) { return text_of(note, tag); };
    if (note.find("<rest/>") != std::string::npos) continue;
    const std::string alter = inner("alter");
    std::string line = inner("step") +
                       (alter == "1"    ? "#"
                        : alter == "-1" ? "b"
                                        : "") +
                       (alter.empty() || alter == "1" || alter == "-1" ? "" : "?" + alter) +
                       inner("octave");
    if (!inner("accidental").empty()) line += " " + inner("accidental");
    out.push_back(line);
  }
  return out;
}

TEST(MusicXmlWriter, AccidentalsExactlyWhereTheDrawingHasThem) {
  // F sharp, F, F sharp in one bar; a sharp tied over the bar line and an F after it.
  EXPECT_EQ(signs(to_musicxml(score_of(2, {note(2, 7), note(1, 6), note(2, 7), note(1, 6)}))),
            (std::vector<std::string>{"F#4 sharp", "F4 natural", "F#4 sharp", "F#4 sharp",
                                      "F4 natural"}));
  // F major: Ais is the key's B flat, H needs its natural, Dis is E flat.
  Score f_major = score_of(4, {note(2, 11), note(2, 12), note(2, 11), note(2, 3)});
  f_major.tonina = -1;
  EXPECT_EQ(signs(to_musicxml(f_major)),
            (std::vector<std::string>{"Bb4", "B4 natural", "Bb4 flat", "Eb4 flat"}));
}

TEST(Writers, TimeSignatureAsItIsWritten) {
  const std::tuple<int, int, const char*, const char*> cases[] = {
      {6, 8, "<beats>6</beats><beat-type>8</beat-type>", "\\time 6/8\n"},
      {12, 8, "<beats>12</beats><beat-type>8</beat-type>", "\\time 12/8\n"},
      {2, 2, "<beats>2</beats><beat-type>2</beat-type>", "\\time 2/2\n"},
      {7, 4, "<beats>7</beats><beat-type>4</beat-type>", "\\time 7/4\n"}};
  for (const auto& [takt, unit, xml, ly] : cases) {
    const Score score =
        testing::with_unit(static_cast<std::int8_t>(unit),
                           score_of(static_cast<std::int16_t>(takt), {note(6, 8), note(6, 8)}));
    EXPECT_NE(to_musicxml(score).find(xml), std::string::npos) << xml;
    EXPECT_NE(to_lilypond(score).find(ly), std::string::npos) << ly;
  }
  // Bars of six eighths: a dotted half's worth, two of them.
  EXPECT_EQ(
      notes(to_musicxml(testing::with_unit(8, score_of(6, {note(3, 8), note(9, 8)})))),
      (std::vector<std::string>{"1 G4 3 quarter.", "1 G4 3 quarter. start", "2 G4 6 half. stop"}));
}

TEST(Writers, KeySignature) {
  Score score = score_of(4, {note(2, 11), note(2, 3), note(4, 7)});
  EXPECT_NE(to_musicxml(score).find("<key><fifths>0</fifths></key>"), std::string::npos);
  EXPECT_EQ(to_lilypond(score).find("\\key"), std::string::npos);
  const std::pair<int, const char*> keys[] = {{-3, "\\key ees \\major\n"},
                                              {-1, "\\key f \\major\n"},
                                              {5, "\\key b \\major\n"},
                                              {-7, "\\key ces \\major\n"}};
  for (const auto& [fifths, ly] : keys) {
    score.tonina = static_cast<std::int8_t>(fifths);
    EXPECT_NE(to_musicxml(score).find("<key><fifths>" + std::to_string(fifths) + "</fifths></key>"),
              std::string::npos);
    EXPECT_NE(to_lilypond(score).find(ly), std::string::npos) << ly;
  }
  // In E flat major the sharps are spelled as flats, for LilyPond to decide the signs.
  score.tonina = -3;
  EXPECT_NE(to_lilypond(score).find("bes'4 ees'4 ges'2"), std::string::npos) << to_lilypond(score);
}

TEST(Writers, PickupBar) {
  // 3/4 with an upbeat of one quarter: measure 0 implicit, then whole bars; the last is short.
  Score score = score_of(3, {note(2, 8), note(6, 10), note(4, 12)});
  score.predtakt = 2;
  const std::string xml = to_musicxml(score);
  EXPECT_NE(xml.find("<measure number=\"0\" implicit=\"yes\">"), std::string::npos);
  EXPECT_EQ(notes(xml),
            (std::vector<std::string>{"0 G4 2 quarter", "1 A4 6 half.", "2 B4 4 half"}));
  EXPECT_NE(to_lilypond(score).find("\\time 3/4\n    \\partial 8*2\n    g'4 |\n    a'2. |"),
            std::string::npos)
      << to_lilypond(score);
  const ReadResult back = read_musicxml_text(xml);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.score.predtakt, 2);
  EXPECT_EQ(back.score.elements, score.elements);
  EXPECT_TRUE(back.messages.empty());
}

TEST(MusicXmlWriter, EmptyScoreIsOneEmptyMeasure) {
  const std::string xml = to_musicxml(score_of(4, {rest(0)}));
  EXPECT_NE(xml.find("<measure number=\"1\">"), std::string::npos);
  EXPECT_EQ(xml.find("<measure number=\"2\">"), std::string::npos);
  EXPECT_TRUE(notes(xml).empty());
}

TEST(Title, KeepsOnlyWhatBothFormatsCanCarry) {
  struct Case {
    std::string name, title;
  };
  for (const Case& c : {Case{"tanec v pěti", "tanec v pěti"},
                        Case{"a\x01"
                             "b\tc\x7f",
                             "abc"},
                        Case{"bad\xff\xfe byte", "bad byte"},
                        Case{"over\xc0\xaf"
                             "long",
                             "overlong"},
                        Case{"cut \xc4", "cut "}, Case{"sur\xed\xa0\x80rogate", "surrogate"},
                        Case{"emoji \xf0\x9f\x8e\xb5", "emoji \xf0\x9f\x8e\xb5"}}) {
    EXPECT_EQ(printable_title(c.name), c.title) << c.name;
  }
  // Both writers use it: a name of nothing printable gives no title at all.
  EXPECT_EQ(to_musicxml(score_of(4, {note(2, 0)}), "\x01\xff").find("<work>"), std::string::npos);
  EXPECT_EQ(to_lilypond(score_of(4, {note(2, 0)}), "\x01\xff").find("title"), std::string::npos);
  EXPECT_NE(to_lilypond(score_of(4, {note(2, 0)}),
                        "x\x01"
                        "y")
                .find("title = \"xy\""),
            std::string::npos);
}

TEST(MusicXmlWriter, TitleIsEscaped) {
  const std::string xml = to_musicxml(score_of(4, {note(2, 0)}), "A & <B>");
  EXPECT_NE(xml.find("<work-title>A &amp; &lt;B&gt;</work-title>"), std::string::npos);
}

// What the reader makes of the writer's file: the same melody, with rests that the bar lines cut
// staying cut (rests carry no tie) and zero slots gone.
std::vector<Element> merged_rests(const std::vector<Element>& elements) {
  std::vector<Element> out;
  for (const Element& e : elements) {
    if (e.delka == 0) continue;
    if (!out.empty() && e.is_note == 0 && out.back().is_note == 0) {
      out.back().delka += e.delka;
    } else {
      out.push_back(e);
    }
  }
  return out;
}

TEST(MusicXmlWriter, ExamplesComeBackThroughTheReader) {
  for (const char* name : {"ach-synku.xml", "pec-nam-spadla.xml", "tanec-v-peti.xml"}) {
    const ReadResult original = nacti(std::string(RUVY_SOURCE_DIR) + "/examples/" + name);
    ASSERT_TRUE(original.ok()) << name;
    const ReadResult back = read_musicxml_text(to_musicxml(original.score));
    ASSERT_TRUE(back.ok()) << name << ": " << *back.error;
    EXPECT_TRUE(back.messages.empty()) << name;
    EXPECT_EQ(back.score.takt, original.score.takt) << name;
    EXPECT_EQ(merged_rests(back.score.elements), merged_rests(original.score.elements)) << name;
  }
}

TEST(Writers, LongScoresAreHandedOnInPieces) {
  Score s = score_of(4, {});
  for (int i = 0; i < 20000; ++i) s.elements.push_back(note(1 + i % 11, i % 27));
  struct Writer {
    const char* name;
    void (*write)(const Score&, std::string_view, const TextSink&);
    std::string (*whole)(const Score&, std::string_view);
  };
  for (const Writer& w : {Writer{"MusicXML", write_musicxml, to_musicxml},
                          Writer{"LilyPond", write_lilypond, to_lilypond}}) {
    std::vector<std::size_t> sizes;
    std::string joined;
    w.write(s, "t", [&](std::string_view text) {
      sizes.push_back(text.size());
      joined += text;
    });
    EXPECT_GT(sizes.size(), 3u) << w.name;
    for (const std::size_t size : sizes) EXPECT_LT(size, 70000u) << w.name;
    EXPECT_EQ(joined, w.whole(s, "t")) << w.name;
  }
}

}  // namespace
}  // namespace ruvy::exchange
