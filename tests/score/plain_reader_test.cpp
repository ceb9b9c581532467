// The plain form of a score file is read without the XML parser. What it reads must be exactly
// what expat's reading gives, and everything outside it must go to expat.
#include <gtest/gtest.h>

#include <string>

#include "score/reader.h"
#include "score/reader_detail.h"
#include "tests/files.h"

namespace ruvy {
namespace {

// Error, reason and messages must agree even for a refused document. The scores are compared only
// when both readings succeeded.
void expect_same(const ReadResult& a, const ReadResult& b, const std::string& what) {
  EXPECT_EQ(a.error, b.error) << what;
  EXPECT_EQ(a.reason, b.reason) << what;
  EXPECT_EQ(a.messages, b.messages) << what;
  if (a.ok() && b.ok()) {
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both scores, which
    // in the long file test hold tens of thousands of elements.
    EXPECT_TRUE(a.score == b.score) << what;
  }
}

struct Case {
  const char* name;
  // Owns its text, since many rows build theirs at run time with in_root.
  std::string xml;
};

// The names contain spaces, which GoogleTest does not allow in test names. The suites are
// therefore numbered, and the name appears only as the printed parameter.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PlainForm : public ::testing::TestWithParam<Case> {};

// Read without the parser, to the score the parser gives.
TEST_P(PlainForm, IsReadAsExpatReadsIt) {
  const Case& c = GetParam();
  // An empty optional means that read_plain declines the document, which is different from a
  // result that carries an error.
  const std::optional<ReadResult> plain = detail::read_plain(c.xml);
  ASSERT_TRUE(plain.has_value()) << c.name;
  const ReadResult expat = detail::read_with_expat(c.xml);
  ASSERT_TRUE(expat.ok()) << c.name;
  // Requiring a clean reading from expat keeps this table to documents without messages; those
  // that cause one belong to NotPlain.
  EXPECT_TRUE(expat.messages.empty()) << c.name;
  expect_same(*plain, expat, c.name);
}

// No row states an expected score: expat's reading is the expectation. Odd values such as "2,5" or
// "1.9" therefore only have to be treated alike by both readers.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainForm,
    ::testing::Values(
        Case{"as written",
             "<skladba takt=\"3/4\">\n  <nota delka=\"1\" vyska=\"d\"/>\n  <pomlka "
             "delka=\"0.5\"/>\n</skladba>\n"},
        Case{"packed", "<skladba takt=\"4/4\"><nota delka=\"2\" vyska=\"Gis\"/></skladba>"},
        Case{"blanks everywhere",
             " \r\n\t<skladba\ttakt = '2/4' >\r\n<nota\r\ndelka='1.5'\tvyska = \"H\" /></skladba\n>"
             " \n"},
        Case{"the other quote inside",
             "<skladba takt=\"2/4\" nazev=\"Jan's\" autor='\"Ty\"'>"
             "<nota delka=\"1\" vyska=\"c\"/></skladba>"},
        Case{
            "every attribute",
            "<skladba takt=\"6/8\" tonina=\"D\" predtakt=\"0.5\" tempo=\"96\" nazev=\"Píseň\" "
            "autor=\"lidová\"><nota delka=\"0.5\" vyska=\"fis\" slabika=\"Pec-\" akord=\"Ami/E\" "
            "repetice=\"zacatek\" volta=\"1\"/><pomlka delka=\"1\" repetice=\"konec\"/></skladba>"},
        Case{"an attribute the reader does not know",
             "<skladba takt=\"3/4\" jine=\"x\"><nota "
             "delka=\"1\" vyska=\"c\" barva=\"modrá\"/>"
             "</skladba>"},
        Case{"delka in other forms",
             "<skladba takt=\"3/4\"><nota delka=\"007\" vyska=\"c\"/>"
             "<nota delka=\"2,5\" vyska=\"c\"/><nota delka=\" 1 \" "
             "vyska=\"c\"/><pomlka delka=\"1.9\"/></skladba>"},
        Case{"four-byte UTF-8 and a greater-than",
             "<skladba takt=\"3/4\" nazev=\"𝄞 > 🎵\">"
             "<nota delka=\"1\" vyska=\"c\"/></skladba>"}));

// A suite of its own, because every test of a parameterised suite runs over all of that suite's
// tables, and these rows expect the opposite of PlainForm.
class NotPlain : public ::testing::TestWithParam<Case> {};

// Left to expat, which reads it as before: with its messages, refusals and line numbers.
TEST_P(NotPlain, GoesToExpat) {
  const Case& c = GetParam();
  EXPECT_FALSE(detail::read_plain(c.xml).has_value()) << c.name;
  // nacti_text chooses the route by itself, so this checks the fallback as a caller meets it, both
  // where expat accepts the document, as with a comment, and where it refuses, as with a duplicate
  // attribute.
  expect_same(nacti_text(c.xml), detail::read_with_expat(c.xml), c.name);
}

// The closing note keeps the root from being empty, which would itself send the document to expat.
// With no children the result is in the plain form, so what a row adds is the only reason to
// decline.
std::string in_root(const std::string& children) {
  return "<skladba takt=\"3/4\">" + children + "<nota delka=\"1\" vyska=\"c\"/></skladba>";
}

// Some rows are well-formed XML that needs a real parser: a tab or line break in an attribute
// value, for example, is turned into a space by XML's rules. Others are malformed, down to the
// bytes: EF BF BE is correct UTF-8, but U+FFFE is not an XML character. The rest are well formed
// but hold a value or structure the plain reader leaves alone.
INSTANTIATE_TEST_SUITE_P(
    Table, NotPlain,
    ::testing::Values(
        Case{"declaration", "<?xml version=\"1.0\"?>" + in_root("")},
        Case{"byte order mark", "\xEF\xBB\xBF" + in_root("")},
        Case{"comment", in_root("<!-- x -->")}, Case{"processing instruction", in_root("<?pi x?>")},
        Case{"text", in_root("text")}, Case{"CDATA", in_root("<![CDATA[ ]]>")},
        Case{"doctype", "<!DOCTYPE skladba>" + in_root("")},
        Case{"another element", in_root("<akord/>")},
        Case{"a note with content", in_root("<nota delka=\"1\" vyska=\"c\"></nota>")},
        Case{"reference", in_root("<nota delka=\"1\" vyska=\"c\" slabika=\"a&amp;b\"/>")},
        Case{"tab in a value", in_root("<nota delka=\"\t1\" vyska=\"c\"/>")},
        Case{"line break in a value", in_root("<nota delka=\"1\" vyska=\"c\" slabika=\"a\nb\"/>")},
        Case{"duplicate attribute", in_root("<nota delka=\"1\" delka=\"2\" vyska=\"c\"/>")},
        Case{"attributes not apart", in_root("<nota delka=\"1\"vyska=\"c\"/>")},
        Case{"namespace",
             "<skladba xmlns=\"urn:x\" takt=\"3/4\"><nota delka=\"1\" "
             "vyska=\"c\"/></skladba>"},
        Case{"prefixed root",
             "<a:skladba xmlns:a=\"urn:x\" takt=\"3/4\"><nota delka=\"1\" "
             "vyska=\"c\"/></a:skladba>"},
        Case{"prefixed attribute", in_root("<nota x:delka=\"1\" vyska=\"c\"/>")},
        Case{"overlong UTF-8", in_root("<nota delka=\"1\" vyska=\"c\" slabika=\"\xC0\x80\"/>")},
        Case{"surrogate", in_root("<nota delka=\"1\" vyska=\"c\" slabika=\"\xED\xA0\x80\"/>")},
        Case{"U+FFFE", in_root("<nota delka=\"1\" vyska=\"c\" slabika=\"\xEF\xBF\xBE\"/>")},
        Case{"cut UTF-8", in_root("<nota delka=\"1\" vyska=\"c\" slabika=\"\xC5\"/>")},
        Case{"control character", in_root("<nota delka=\"1\" vyska=\"c\" slabika=\"\x01\"/>")},
        Case{"empty root", "<skladba takt=\"3/4\"></skladba>"},
        Case{"root without end", "<skladba takt=\"3/4\"><nota delka=\"1\" vyska=\"c\"/>"},
        Case{"wrong end", in_root("") + "</skladba>"},
        Case{"text after the root", in_root("") + "x"},
        Case{"comment after the root", in_root("") + "<!-- x -->"},
        Case{"bad delka", in_root("<nota delka=\"-1\" vyska=\"c\"/>")},
        Case{"missing vyska", in_root("<nota delka=\"1\"/>")},
        Case{"bad chord", in_root("<nota delka=\"1\" vyska=\"c\" akord=\"Q\"/>")},
        Case{"bad repeat", in_root("<nota delka=\"1\" vyska=\"c\" repetice=\"x\"/>")},
        Case{"bad volta", in_root("<nota delka=\"1\" vyska=\"c\" volta=\"3\"/>")},
        Case{"bad key",
             "<skladba takt=\"3/4\" tonina=\"Q\"><nota delka=\"1\" vyska=\"c\"/>"
             "</skladba>"},
        Case{"bad bar length", "<skladba takt=\"0/4\"><nota delka=\"1\" vyska=\"c\"/></skladba>"},
        Case{"windows-1250",
             "<?xml version=\"1.0\" encoding=\"windows-1250\"?>"
             "<skladba takt=\"3/4\" nazev=\"\x9A\"><nota delka=\"1\" "
             "vyska=\"c\"/></skladba>"}));

// A long file goes in pieces: tags cut by a piece's end, one tag longer than a piece, and a
// comment far in, after which the whole file goes to expat from its start.
TEST(PlainFile, PiecesAndTheWayBackToExpat) {
  std::string notes;
  // The numbered syllables make each note in the block different, so a tag lost or read twice
  // where two pieces meet shows in the comparison. Their growing digits also vary the tag lengths,
  // which moves the places where pieces cut them.
  for (int i = 0; i < 30000; ++i)
    notes += "  <nota delka=\"" + std::to_string(1 + i % 4) + "\" vyska=\"" +
             (i % 2 ? "Gis" : "d") + "\" slabika=\"la" + std::to_string(i) + "\"/>\n";
  // Has to stay longer than one piece of the file reader; if pieces grow past this, the case of a
  // tag longer than a piece is no longer tested.
  const std::string long_syllable(700000, 'a');
  const std::string tail = "  <nota delka=\"1\" vyska=\"c\" slabika=\"" + long_syllable + "\"/>\n";
  // The long tag stands between two blocks of notes, so reading must also pick up correctly after
  // it.
  const std::string plain = "<skladba takt=\"3/4\">\n" + notes + tail + notes + "</skladba>\n";
  const std::string with_comment =
      "<skladba takt=\"3/4\">\n" + notes + tail + notes + "<!-- konec -->\n</skladba>\n";
  testing::ScratchDir dir;
  // Loops over addresses, so that comparing with &plain tells which document is being read.
  for (const std::string* xml : {&plain, &with_comment}) {
    const auto file = dir.path() / "long.xml";
    testing::write_bytes(file, *xml);
    // The file is read in pieces from disk, while expat below gets the whole text from memory, so
    // the expected result does not depend on where pieces end.
    const ReadResult read = nacti(file.string());
    const ReadResult expat = detail::read_with_expat(*xml);
    // Stops here on a failed reading, because the element access further down needs a filled
    // score.
    ASSERT_TRUE(read.ok());
    expect_same(read, expat, xml == &plain ? "plain" : "with a comment");
    EXPECT_EQ(read.score.elements.size(), xml == &plain ? 60001u : 60002u);
    // The first block fills indexes 0 to 29999, so the long syllable is at 30000 and must arrive
    // whole.
    EXPECT_EQ(read.score.elements[30000].text.slabika(), long_syllable);
  }
}

}  // namespace
}  // namespace ruvy
