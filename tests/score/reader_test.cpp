#include "score/reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "score/messages.h"
#include "tests/files.h"

namespace ruvy {
namespace {

std::string doc(const std::string& children, const std::string& takt = "4/4") {
  return "<skladba takt=\"" + takt + "\">\r\n" + children + "\r\n</skladba>";
}

std::string note(const std::string& delka, const std::string& vyska = "c") {
  return "<nota delka=\"" + delka + "\" vyska=\"" + vyska + "\"/>";
}

struct DelkaCase {
  const char* text;
  int eighths;  // -1: the read fails
};

void PrintTo(const DelkaCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class DelkaForms : public ::testing::TestWithParam<DelkaCase> {};

TEST_P(DelkaForms, ReadAsEighths) {
  const auto& c = GetParam();
  for (const char* tag : {"nota", "pomlka"}) {
    const std::string child = std::string("<") + tag + " delka=\"" + c.text + "\" vyska=\"c\"/>";
    const ReadResult r = nacti_text(doc(child));
    if (c.eighths < 0) {
      EXPECT_EQ(r.error, std::string(msg::kCannotRead)) << tag << " " << c.text;
    } else {
      ASSERT_TRUE(r.ok()) << tag << " " << c.text;
      ASSERT_EQ(r.score.elements.size(), 1u);
      EXPECT_EQ(r.score.elements[0].delka, static_cast<float>(c.eighths)) << tag << " " << c.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DelkaForms,
    ::testing::Values(
        // whole beats
        DelkaCase{"4", 8}, DelkaCase{"2", 4}, DelkaCase{"1", 2}, DelkaCase{"0", 0},
        DelkaCase{"-0", 0}, DelkaCase{"+2", 4}, DelkaCase{" 2 ", 4}, DelkaCase{"\t3", 6},
        DelkaCase{"007", 14}, DelkaCase{"16383", 32766},
        // a point adds half a beat, whatever follows it
        DelkaCase{"2.5", 5}, DelkaCase{"2.", 5}, DelkaCase{"0.5", 1}, DelkaCase{"1.5", 3},
        DelkaCase{"1.9", 3}, DelkaCase{"1.abc", 3}, DelkaCase{"1 .5", 3},
        DelkaCase{"16383.5", 32767},
        // a decimal comma rounds, ties to even
        DelkaCase{"2,5", 4}, DelkaCase{"3,5", 8}, DelkaCase{"2,51", 6}, DelkaCase{"2,49", 4},
        DelkaCase{"0,5", 0}, DelkaCase{"-0,0", 0}, DelkaCase{"16383,4", 32766},
        // not a number, negative or beyond 16 bits
        DelkaCase{".5", -1}, DelkaCase{"", -1}, DelkaCase{" ", -1}, DelkaCase{"abc", -1},
        DelkaCase{"-1", -1}, DelkaCase{"-1.5", -1}, DelkaCase{"-0.5", -1}, DelkaCase{"-0,4", -1},
        DelkaCase{"16384", -1}, DelkaCase{"16384.5", -1}, DelkaCase{"16383,5", -1},
        DelkaCase{"99999999999999999999999", -1}, DelkaCase{"1e2", -1}, DelkaCase{"0x10", -1},
        DelkaCase{"2 5", -1}, DelkaCase{"- 2", -1}, DelkaCase{"+-2", -1}, DelkaCase{"2,5,1", -1},
        DelkaCase{"2,", -1}, DelkaCase{",5", -1}, DelkaCase{"2,5.5", -1}));

TEST(Reader, AllPitchNamesAndTheirBounds) {
  const char* names[] = {"C",   "Cis", "D",   "Dis", "E",   "Eis", "F",   "Fis", "G",
                         "Gis", "A",   "Ais", "H",   "His", "c",   "cis", "d",   "dis",
                         "e",   "eis", "f",   "fis", "g",   "gis", "a",   "ais", "h"};
  std::string children;
  for (const char* n : names) children += note("1", n);
  const ReadResult r = nacti_text(doc(children));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.score.elements.size(), 27u);
  for (int code = 0; code < 27; ++code) {
    EXPECT_EQ(r.score.elements[code].vyska, code) << names[code];
    EXPECT_EQ(r.score.elements[code].is_note, 1);
  }
  EXPECT_EQ(r.score.min_vyska, 0);
  EXPECT_EQ(r.score.max_vyska, 26);
}

TEST(Reader, BoundsFollowTheNotesOnly) {
  const ReadResult r = nacti_text(
      doc(note("1", "E") + "<pomlka delka=\"1\" vyska=\"h\"/>" + note("1", "e") + note("1", "G")));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.score.min_vyska, 4);
  EXPECT_EQ(r.score.max_vyska, 18);
  EXPECT_EQ(r.score.elements[1], (Element{2, 0, 0}));  // a rest's vyska is ignored
}

TEST(Reader, ScoreWithoutNotesKeepsInitialBounds) {
  const ReadResult r = nacti_text(doc("<pomlka delka=\"4\"/>"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.score.min_vyska, 50);
  EXPECT_EQ(r.score.max_vyska, 0);
}

TEST(Reader, UnknownPitchNamesFail) {
  for (const char* name : {"B", "b", "Ces", "c#", "CIS", " c", "c ", "", "i", "hh"}) {
    EXPECT_EQ(nacti_text(doc(note("1", name))).error, std::string(msg::kCannotRead)) << name;
  }
}

TEST(Reader, BarLengths) {
  // Any "N/4" the program itself may have saved reads back; N outside 3 to 5 without a message.
  // So do N/8 and N/2 for N from 1 to 32.
  const std::tuple<const char*, int, int> accepted[] = {
      {"3/4", 3, 4},   {"4/4", 4, 4},         {"5/4", 5, 4},
      {"1/4", 1, 4},   {"7/4", 7, 4},         {"12/4", 12, 4},
      {"007/4", 7, 4}, {"32767/4", 32767, 4}, {"00032767/4", 32767, 4},
      {"6/8", 6, 8},   {"3/8", 3, 8},         {"12/8", 12, 8},
      {"1/8", 1, 8},   {"32/8", 32, 8},       {"2/2", 2, 2},
      {"32/2", 32, 2}, {"06/8", 6, 8},
  };
  for (auto [text, takt, unit] : accepted) {
    const ReadResult r = nacti_text(doc(note("1"), text));
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_TRUE(r.messages.empty()) << text;
    EXPECT_EQ(r.score.takt, takt) << text;
    EXPECT_EQ(r.score.jednotka, unit) << text;
  }
  for (const char* text :
       {"0/4",     "00/4",          "-3/4", "+3/4", "4",     "4/4 ", " 4/4",  "4 /4",
        "32768/4", "99999999999/4", "/4",   "",     "3/4/4", "4/04", "3.0/4", "Ù£/4",
        "33/8",    "0/8",           "6/16", "3/1",  "100/2", "6/08", "6/8 "}) {
    EXPECT_EQ(nacti_text(doc(note("1"), text)).error, std::string(msg::kBadBarLength)) << text;
  }
  // The bar length is judged before the children are counted.
  EXPECT_EQ(nacti_text("<skladba takt=\"6/16\"/>").error, std::string(msg::kBadBarLength));
}

TEST(Reader, Keys) {
  const std::pair<const char*, int> keys[] = {{"C", 0},    {"G", 1},    {"D", 2},   {"A", 3},
                                              {"E", 4},    {"H", 5},    {"Fis", 6}, {"Cis", 7},
                                              {"F", -1},   {"B", -2},   {"Es", -3}, {"As", -4},
                                              {"Des", -5}, {"Ges", -6}, {"Ces", -7}};
  for (const auto& [name, fifths] : keys) {
    const ReadResult r = nacti_text(std::string("<skladba takt=\"3/4\" tonina=\"") + name +
                                    "\"><nota delka=\"1\" vyska=\"c\"/></skladba>");
    ASSERT_TRUE(r.ok()) << name;
    EXPECT_EQ(r.score.tonina, fifths) << name;
  }
  EXPECT_EQ(
      nacti_text("<skladba takt=\"3/4\"><nota delka=\"1\" vyska=\"c\"/></skladba>").score.tonina,
      0);
  // Anything else is refused, naming the value: minor keys, lower case, German spellings.
  for (const char* name : {"a", "d-moll", "Bes", "f", "Fis ", "", "Eis"}) {
    EXPECT_EQ(nacti_text(std::string("<skladba takt=\"3/4\" tonina=\"") + name +
                         "\"><nota delka=\"1\" vyska=\"c\"/></skladba>")
                  .error,
              msg::kBadKey + std::string(name))
        << name;
  }
}

TEST(Reader, FilesItCannotUse) {
  const char* cases[] = {
      "",
      "not xml at all",
      "<skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"c\"/>",  // unclosed
      "<skladba takt=\"4/4\"><nota></pomlka></skladba>",        // mismatched
      "<partitura takt=\"4/4\"><nota delka=\"1\" vyska=\"c\"/></partitura>",
      "<x:skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"c\"/></x:skladba>",
      "<Skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"c\"/></Skladba>",
      "<skladba><nota delka=\"1\" vyska=\"c\"/></skladba>",   // no takt
      "<skladba takt=\"4/4\"></skladba>",                     // no children
      "<skladba takt=\"4/4\">\r\n  \r\n</skladba>",           // only blank text
      "<skladba takt=\"4/4\"><nota vyska=\"c\"/></skladba>",  // no delka
      "<skladba takt=\"4/4\"><nota delka=\"1\"/></skladba>",  // no vyska
      "<skladba takt=\"4/4\"><pomlka/></skladba>",            // no delka
      "<skladba takt=\"4/4\"><nota Delka=\"1\" vyska=\"c\"/></skladba>",
      "<skladba takt=\"4/4\"><nota x:delka=\"1\" vyska=\"c\"/></skladba>",
      // two roots, or text beside the root
      "<skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"c\"/></skladba><skladba takt=\"4/4\"/>",
      "text<skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"c\"/></skladba>",
  };
  for (const char* xml : cases) {
    EXPECT_EQ(nacti_text(xml).error, std::string(msg::kCannotRead)) << xml;
  }
}

TEST(Reader, SkippedChildrenAreReportedInOrderAndLeaveZeroSlots) {
  const ReadResult r = nacti_text(doc("<akord delka=\"1\"/>" + note("1", "c") + "<!-- refrén -->" +
                                      "<?zpracuj pokyn?>" + "<![CDATA[ ]]>" + "slovo" +
                                      "<x:nota xmlns:x=\"urn:x\" delka=\"2\" vyska=\"d\"/>" +
                                      "<NOTA delka=\"1\"/>"));
  ASSERT_TRUE(r.ok());
  const std::string skip = msg::kSkipping;
  // Nodes without a name say what they are where the name would stand.
  EXPECT_EQ(r.messages,
            (std::vector<std::string>{skip + "akord", skip + "(komentář)", skip + "zpracuj",
                                      skip + "(sekce CDATA)", skip + "(text)", skip + "NOTA"}));
  const Element zero{};
  EXPECT_EQ(r.score.elements,
            (std::vector<Element>{zero, {2, 1, 14}, zero, zero, zero, zero, {4, 1, 16}, zero}));
}

TEST(Reader, BlankTextBetweenElementsIsNoChild) {
  const ReadResult r = nacti_text(
      "<skladba takt=\"3/4\">\n\t <nota delka=\"1\" vyska=\"c\"/>  \r\n\t"
      "<pomlka delka=\"1\"/>\n</skladba>");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.score.elements.size(), 2u);
}

TEST(Reader, NestedContentAndOtherAttributesAreIgnored) {
  const ReadResult r = nacti_text(
      "<skladba takt=\"4/4\" autor=\"lid\"><nota id=\"1\" delka=\"1\" vyska=\"c\">"
      "<akord/>text<!--x--></nota></skladba>");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.score.elements, (std::vector<Element>{{2, 1, 14}}));
}

TEST(Reader, MessagesBeforeAFailureAreKept) {
  const ReadResult r = nacti_text(doc("<akord/>" + note("-1")));
  EXPECT_EQ(r.error, std::string(msg::kCannotRead));
  EXPECT_EQ(r.messages, (std::vector<std::string>{std::string(msg::kSkipping) + "akord"}));
}

TEST(Reader, EntitiesAreNotResolved) {
  // An external entity must not pull in another file, nor an internal one stand for a number:
  // a document that declares entities is refused.
  const std::string xml =
      "<!DOCTYPE skladba [<!ENTITY d SYSTEM \"/etc/hostname\"><!ENTITY j \"1\">]>"
      "<skladba takt=\"4/4\"><nota delka=\"&j;\" vyska=\"c\"/></skladba>";
  EXPECT_EQ(nacti_text(xml).error, std::string(msg::kCannotRead));
  // The predefined and character references are plain XML and do count.
  const ReadResult r =
      nacti_text("<skladba takt=\"4/4\"><nota delka=\"&#49;\" vyska=\"&#x63;\"/></skladba>");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.score.elements, (std::vector<Element>{{2, 1, 14}}));
}

TEST(Reader, DeclarationAndUtf16) {
  const ReadResult r = nacti_text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doc(note("1")));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.messages.empty());

  const std::string utf8 = doc(note("1.5", "fis"));
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) {
    utf16 += c;
    utf16 += '\0';
  }
  const ReadResult w = nacti_text(utf16);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.score.elements, (std::vector<Element>{{3, 1, 21}}));
}

// What a conforming parser refuses is no score, however much of it looks like one.
TEST(Reader, DocumentsThatAreNotWellFormedAreRefused) {
  const std::string tail = "</skladba>";
  const std::string head = "<skladba takt=\"4/4\">";
  const std::string cases[] = {
      head + "<nota delka=\"1\" delka=\"4\" vyska=\"E\"/>" + tail,  // a duplicated attribute
      head + "&nic;" + note("1") + tail,                            // an undefined entity
      head + "<nota delka=\"&nic;\" vyska=\"E\"/>" + tail,
      head + "<nota delka=\"1<\" vyska=\"E\"/>" + tail,  // '<' in an attribute value
      head + "<nota delka=\"1&\" vyska=\"E\"/>" + tail,  // a bare '&'
      head + note("1") + "<!-- a -- b -->" + tail,       // "--" inside a comment
      head + note("1") + "a ]]> b" + tail,               // "]]>" in text
      head + note("1") + "\x01" + tail,                  // a control character
      head + "<nota delka=\"1\x01\" vyska=\"E\"/>" + tail,
      head + note("1") + "\xFF" + tail,  // not UTF-8
      head + "<a\xC3\xA1\xFF/>" + note("1") + tail,
      head + note("1") + "\xC3" + tail,                     // a cut sequence
      head + note("1") + "\xED\xA0\x80" + tail,             // a surrogate written in UTF-8
      head + note("1") + "\xC0\xAF" + tail,                 // an overlong form
      head + "<?xml version=\"1.0\"?>" + note("1") + tail,  // a declaration inside the root
      head + "<x:nota delka=\"1\" vyska=\"E\"/>" + tail,    // a prefix no namespace declares
      head + "<nota x:delka=\"1\" delka=\"1\" vyska=\"E\"/>" + tail,
      // Anything after the document, even behind a NUL byte.
      head + note("1") + tail + std::string(1, '\0') + "<skladba takt=\"3/4\"><bad/></skladba>",
      head + note("1") + tail + std::string(1, '\0'),
      head + note("1") + tail + "<!-- ok --> text",
      // No entity declared in a DOCTYPE is expanded: such a document is refused.
      "<!DOCTYPE skladba [<!ENTITY j \"1\">]>" + head + note("1") + tail,
      "<!DOCTYPE skladba [<!ENTITY d SYSTEM \"/etc/hostname\">]>" + head + "&d;" + note("1") + tail,
      "<!DOCTYPE skladba SYSTEM \"x.dtd\">" + head + "&nic;" + note("1") + tail,
      // An encoding it does not know.
      "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>" + head + note("1") + tail,
      "<?xml version=\"1.0\" encoding=\"nic\"?>" + head + note("1") + tail,
      // windows-1250 leaves 0x81 undefined.
      "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + head + "<a\x81/>" + note("1") + tail,
  };
  for (const std::string& xml : cases) {
    const ReadResult r = nacti_text(xml);
    EXPECT_EQ(r.error, std::string(msg::kCannotRead)) << xml;
    EXPECT_TRUE(r.messages.empty()) << xml;
  }
}

TEST(Reader, ADoctypeWithoutDeclarationsIsSkipped) {
  const ReadResult r = nacti_text(
      "<!DOCTYPE skladba [<!ATTLIST nota delka CDATA \"4\">]>"
      "<skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"c\"/><nota vyska=\"c\"/></skladba>");
  // A default the DOCTYPE declares is not taken: the second note has no delka.
  EXPECT_EQ(r.error, std::string(msg::kCannotRead));
  EXPECT_TRUE(nacti_text("<!DOCTYPE skladba>" + doc(note("1"))).ok());
}

TEST(Reader, BlankTextIsBlankHoweverItIsWritten) {
  const ReadResult r = nacti_text(doc("&#32;" + note("1") + "&#10;&#9; &#13;" + note("2") +
                                      "&#x20;\n<pomlka delka=\"1\"/>&#13;&#10;"));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.score.elements.size(), 3u);
  // Text that is not blank counts once, however many pieces it is written in.
  const ReadResult t = nacti_text(doc(note("1") + " a&#32;b &amp; c " + note("2")));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.messages, (std::vector<std::string>{msg::kSkipping + std::string("(text)")}));
  EXPECT_EQ(t.score.elements.size(), 3u);
}

// Encoding name as declared, and the bytes of "čřž" and "ŠŤŽ" in it.
struct LegacyCase {
  const char* encoding;
  const char* lower;
  const char* upper;
};

TEST(Reader, CzechLettersInLegacyEncodingsArriveIntact) {
  const LegacyCase cases[] = {
      {"windows-1250", "\xE8\xF8\x9E", "\x8A\x8D\x8E"},
      {"WINDOWS-1250", "\xE8\xF8\x9E", "\x8A\x8D\x8E"},
      {"cp1250", "\xE8\xF8\x9E", "\x8A\x8D\x8E"},
      {"ISO-8859-2", "\xE8\xF8\xBE", "\xA9\xAB\xAE"},
      {"iso-8859-2", "\xE8\xF8\xBE", "\xA9\xAB\xAE"},
      {"latin2", "\xE8\xF8\xBE", "\xA9\xAB\xAE"},
  };
  for (const LegacyCase& c : cases) {
    const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding +
                            "\"?>\n<skladba takt=\"4/4\"><" + c.lower + "/><x" + c.upper +
                            "/><nota delka=\"1\" vyska=\"c\"/></skladba>";
    const ReadResult r = nacti_text(xml);
    ASSERT_TRUE(r.ok()) << c.encoding;
    const std::string skip = msg::kSkipping;
    EXPECT_EQ(r.messages, (std::vector<std::string>{skip + "čřž", skip + "xŠŤŽ"})) << c.encoding;
    EXPECT_EQ(r.score.elements.size(), 3u);
  }
  // ISO-8859-1 as before: the same byte is another letter there.
  const ReadResult latin1 =
      nacti_text("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><skladba takt=\"4/4\"><\xE8/>" +
                 note("1") + "</skladba>");
  ASSERT_TRUE(latin1.ok());
  EXPECT_EQ(latin1.messages, (std::vector<std::string>{std::string(msg::kSkipping) + "è"}));
}

TEST(Reader, LongNamesAreCutInMessages) {
  const std::string czech200 = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "žx";
    return s;
  }();
  const std::pair<std::string, std::string> cases[] = {
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), std::string(200, 'a') + "…"},
      {std::string(5'000'000, 'a'), std::string(200, 'a') + "…"},
      {czech200, czech200},              // 200 characters, 300 bytes
      {czech200 + "ž", czech200 + "…"},  // cut between characters
  };
  for (const auto& [name, shown] : cases) {
    const ReadResult r = nacti_text(doc("<" + name + "/>" + note("1")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.messages, (std::vector<std::string>{msg::kSkipping + shown})) << name.size();
  }
}

class ReaderFile : public ::testing::Test {
 protected:
  testing::ScratchDir scratch;
  const std::filesystem::path& dir = scratch.path();
};

TEST_F(ReaderFile, ReadsAFileAndFailsOnMissingOnesAndFolders) {
  const auto path = dir / "a.xml";
  std::ofstream(path, std::ios::binary) << doc(note("2", "g"));
  const ReadResult r = nacti(path.string());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.score.elements, (std::vector<Element>{{4, 1, 22}}));

  EXPECT_EQ(nacti((dir / "missing.xml").string()).error, std::string(msg::kCannotRead));
  EXPECT_EQ(nacti(dir.string()).error, std::string(msg::kCannotRead));
  EXPECT_EQ(nacti("").error, std::string(msg::kCannotRead));
}

// The file is read in pieces that grow while one token goes on: tokens of every kind longer
// than many pieces, and ordinary elements after them, read as from memory.
TEST_F(ReaderFile, LongTokensReadAsFromMemory) {
  const std::string lots(3'000'000, 'a');
  const std::string cases[] = {
      doc(note("1", "c") + "<nota delka=\"2\" vyska=\"d\" x=\"" + lots + "\"/>" + note("1", "e")),
      doc(note("1", "c") + "<!--" + lots + "-->" + note("1", "e")),
      doc(note("1", "c") + "<nota delka=\"1\" vyska=\"d\">" + lots + "</nota>" + note("1", "e")),
      doc(note("1", "c") + "<" + lots + "/>" + note("1", "e")),
      "<skladba takt=\"4/4\" x=\"" + lots + "\">" + note("1", "c") + "</skladba>",
      doc(note("1", "c")) + "<!--" + lots + "-->",
      doc(note("1", "c") + "<nota delka=\"1\" vyska=\"d\" x=\"" + lots + "\">"),  // unclosed
  };
  for (const std::string& xml : cases) {
    const auto path = dir / "long.xml";
    std::ofstream(path, std::ios::binary) << xml;
    const ReadResult from_file = nacti(path.string());
    const ReadResult from_memory = nacti_text(xml);
    EXPECT_EQ(from_file.error, from_memory.error) << xml.substr(0, 60);
    EXPECT_EQ(from_file.messages, from_memory.messages) << xml.substr(0, 60);
    EXPECT_EQ(from_file.score.elements, from_memory.score.elements) << xml.substr(0, 60);
  }
  EXPECT_EQ(nacti_text(cases[0]).score.elements.size(), 3u);
  EXPECT_FALSE(nacti_text(cases[6]).ok());
}

}  // namespace
}  // namespace ruvy
