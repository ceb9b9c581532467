// Repeats and endings in MusicXML and LilyPond: written, read, refused naming the measure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/lilypond_writer.h"
#include "exchange/messages.h"
#include "exchange/musicxml_reader.h"
#include "exchange/musicxml_writer.h"
#include "score/repeats.h"
#include "tests/melody.h"

namespace ruvy::exchange {
namespace {

using testing::note;
using testing::score_of;

constexpr std::uint8_t S = kRepeatStart, E = kRepeatEnd;

Element marked(Element e, std::uint8_t repetice, std::uint8_t volta = 0) {
  e.repetice = repetice;
  e.volta = volta;
  return e;
}

// |: C D | E F |1. G :|2. A | H c :|  in 2/4: a repeat with two endings, then one from its end.
Score two_endings() {
  return score_of(
      2, {marked(note(2, 0), S), note(2, 2), note(2, 4), note(2, 6), marked(note(4, 8), E, 1),
          marked(note(4, 10), 0, 2), note(2, 12), marked(note(2, 14), E)});
}

// The barlines of each measure, in order, as "measure: barline ...".
std::vector<std::string> barlines(const std::string& xml) {
  std::vector<std::string> out;
  for (std::size_t at = xml.find("<measure "); at != std::string::npos;
       at = xml.find("<measure ", at + 1)) {
    const std::size_t end = xml.find("</measure>", at);
    const std::string m = xml.substr(at, end - at);
    const std::size_t q = m.find('"') + 1;
    std::string line = m.substr(q, m.find('"', q) - q) + ":";
    for (std::size_t b = m.find("<barline"); b != std::string::npos; b = m.find("<barline", b + 1))
      line += " " + m.substr(b, m.find("</barline>", b) + 10 - b);
    out.push_back(line);
  }
  return out;
}

TEST(RepeatsMusicXml, BarlinesWhereTheRepeatsAre) {
  EXPECT_EQ(
      barlines(to_musicxml(two_endings(), "t")),
      (std::vector<std::string>{
          "1: <barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
          "direction=\"forward\"/></barline>",
          "2:",
          "3: <barline location=\"left\"><bar-style>regular</bar-style><ending number=\"1\" "
          "type=\"start\">1.</ending></barline> <barline location=\"right\"><bar-style>light-heavy"
          "</bar-style><ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\"/>"
          "</barline>",
          "4: <barline location=\"left\"><bar-style>regular</bar-style><ending number=\"2\" "
          "type=\"start\">2.</ending></barline> <barline location=\"right\"><bar-style>regular"
          "</bar-style><ending number=\"2\" type=\"discontinue\"/></barline>",
          // The second repeat goes back to where the first one's second ending leaves off,
          // said with a forward repeat there.
          "5: <barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
          "direction=\"forward\"/></barline> <barline location=\"right\"><bar-style>"
          "light-heavy</bar-style><repeat direction=\"backward\"/></barline>"}));
  // Without marks, only the final bar line after the last bar.
  EXPECT_EQ(barlines(to_musicxml(score_of(2, {note(4), note(4)}), "t")),
            (std::vector<std::string>{"1:",
                                      "2: <barline location=\"right\"><bar-style>"
                                      "light-heavy</bar-style></barline>"}));
}

std::vector<std::pair<int, int>> marks_of(const Score& s) {
  std::vector<std::pair<int, int>> out;
  for (const Element& e : s.elements) out.emplace_back(e.repetice, e.volta);
  return out;
}

TEST(RepeatsMusicXml, OurMusicXmlReadsBackWithTheSameMarks) {
  const Score score = two_endings();
  const ReadResult r = read_musicxml_text(to_musicxml(score, "t"));
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_TRUE(r.messages.empty()) << r.messages.front();
  // The same marks, the start the second repeat goes back to written out; the same order.
  Score explicit_start = score;
  explicit_start.elements[6].repetice = S;
  EXPECT_EQ(marks_of(r.score), marks_of(explicit_start));
  EXPECT_EQ(unfold_repeats(r.score.elements), unfold_repeats(score.elements));
}

// A document of measures in 2/4, two quarters each; `barlines[i]` goes into measure i + 1.
std::string document(const std::vector<std::string>& barlines) {
  std::string measures;
  for (std::size_t i = 0; i < barlines.size(); ++i) {
    measures += "<measure number=\"" + std::to_string(i + 1) + "\">";
    if (i == 0)
      measures +=
          "<attributes><divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type>"
          "</time></attributes>";
    measures += barlines[i];
    for (int n = 0; n < 2; ++n)
      measures +=
          "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>"
          "<voice>1</voice><type>quarter</type></note>";
    measures += "</measure>";
  }
  return "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"/></part-list>"
         "<part id=\"P1\">" +
         measures + "</part></score-partwise>";
}

std::string forward() {
  return "<barline location=\"left\"><repeat direction=\"forward\"/></barline>";
}
std::string backward(const std::string& attrs = "") {
  return "<barline location=\"right\"><repeat direction=\"backward\"" + attrs + "/></barline>";
}
std::string ending(int number, const char* type, bool back = false) {
  return std::string("<barline location=\"") + (type == std::string("start") ? "left" : "right") +
         "\"><ending number=\"" + std::to_string(number) + "\" type=\"" + type + "\"/>" +
         (back ? "<repeat direction=\"backward\"/>" : "") + "</barline>";
}

TEST(RepeatsMusicXml, ReadIntoTheMarksOfTheElements) {
  struct Case {
    const char* name;
    std::vector<std::string> barlines;
    std::vector<std::pair<int, int>> marks;  // repetice, volta of each element (two a measure)
  };
  for (const Case& c : std::vector<Case>{
           {"forward and backward", {forward(), backward()}, {{S, 0}, {0, 0}, {0, 0}, {E, 0}}},
           {"backward alone", {"", backward()}, {{0, 0}, {0, 0}, {0, 0}, {E, 0}}},
           {"one measure both ways", {forward() + backward()}, {{S, 0}, {E, 0}}},
           {"two endings",
            {forward(), ending(1, "start") + ending(1, "stop", true),
             ending(2, "start") + ending(2, "discontinue")},
            {{S, 0}, {0, 0}, {0, 1}, {E, 1}, {0, 2}, {0, 2}}},
           {"a first ending of two measures",
            {"", ending(1, "start"), ending(1, "stop", true),
             ending(2, "start") + ending(2, "stop")},
            {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {E, 1}, {0, 2}, {0, 2}}},
           {"times 2 as written", {"", backward(" times=\"2\"")}, {{0, 0}, {0, 0}, {0, 0}, {E, 0}}},
       }) {
    const ReadResult r = read_musicxml_text(document(c.barlines));
    ASSERT_TRUE(r.ok()) << c.name << ": " << *r.error;
    EXPECT_TRUE(r.messages.empty()) << c.name << ": " << r.messages.front();
    EXPECT_EQ(marks_of(r.score), c.marks) << c.name;
  }
}

TEST(RepeatsMusicXml, WhatTheScoreCannotHoldIsRefusedNamingTheMeasure) {
  struct Case {
    const char* name;
    std::vector<std::string> barlines;
    int measure;
    const char* reason;
  };
  const auto refused = [](int measure, std::string_view reason) {
    return msg::kRefusedBar + std::to_string(measure) + ": " + std::string(reason);
  };
  for (const Case& c : std::vector<Case>{
           {"nested repeats",
            {forward(), forward(), backward(), backward()},
            2,
            msg::kNestedRepeat},
           {"a third ending",
            {forward(), ending(1, "start") + ending(1, "stop", true),
             ending(2, "start") + ending(2, "stop", true), ending(3, "start") + ending(3, "stop")},
            3,
            msg::kRepeatTimes},
           {"ending three alone",
            {"", ending(3, "start") + ending(3, "stop")},
            2,
            msg::kThirdEnding},
           {"an ending for passes one and two",
            {"<barline><ending number=\"1, 2\" type=\"start\"/></barline>"},
            1,
            msg::kThirdEnding},
           {"a first ending no repeat ends",
            {"", ending(1, "start") + ending(1, "stop")},
            2,
            msg::kEndingWithoutRepeat},
           {"a second ending without a first",
            {forward(), backward(), ending(2, "start")},
            3,
            msg::kEndingWithoutRepeat},
           {"played three times", {forward(), backward(" times=\"3\"")}, 2, msg::kRepeatTimes},
       }) {
    const ReadResult r = read_musicxml_text(document(c.barlines));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(*r.error, refused(c.measure, c.reason)) << c.name;
  }
}

TEST(RepeatsLilyPond, VoltaRepeatWithAlternatives) {
  const std::string ly = to_lilypond(two_endings(), "t");
  EXPECT_NE(ly.find("    \\repeat volta 2 { c'4 d'4 |\n"
                    "    e'4 f'4 |\n"
                    "    } \\alternative { { g'2 |\n"
                    "    } { a'2 |\n"
                    "    } } \\repeat volta 2 { b'4 c''4 | }\n"),
            std::string::npos)
      << ly;
}

}  // namespace
}  // namespace ruvy::exchange
