// Arbitrary bytes into the reader; whatever it accepts must survive writing and reading again,
// also after the edits that change the score. The plain form, read without the XML parser, must
// read as the parser reads it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "score/edit.h"
#include "score/reader.h"
#include "score/reader_detail.h"
#include "score/writer.h"

namespace {

void fail(const char* what, const std::string& xml) {
  std::fprintf(stderr, "%s\n--- written text ---\n%s\n", what, xml.c_str());
  std::abort();
}

// Writing, reading back and writing again gives the same text.
void check_rewrite(const ruvy::Score& score) {
  const std::string xml = ruvy::sestav_xml(score);
  const ruvy::ReadResult again = ruvy::nacti_text(xml);
  if (!again.ok() || !again.messages.empty()) fail("written score does not read back", xml);
  if (ruvy::sestav_xml(again.score) != xml) fail("written score reads back differently", xml);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The same bytes as a typed answer: must classify without crashing.
  ruvy::Score scratch;
  (void)ruvy::transpose_answer(scratch, text.substr(0, 64));
  (void)ruvy::bar_length_answer(scratch, text.substr(0, 64));

  // What is read without the XML parser is what the parser reads.
  if (const auto plain = ruvy::detail::read_plain(text)) {
    const ruvy::ReadResult expat = ruvy::detail::read_with_expat(text);
    if (!expat.ok() || !expat.messages.empty() || !(expat.score == plain->score))
      fail("the plain form reads otherwise than expat", std::string(text));
  }

  const ruvy::ReadResult first = ruvy::nacti_text(text);
  if (!first.ok()) return 0;

  const std::string xml = ruvy::sestav_xml(first.score);
  const ruvy::ReadResult second = ruvy::nacti_text(xml);
  if (!second.ok() || !second.messages.empty()) fail("written score does not read back", xml);
  if (!(second.score == first.score)) fail("written score reads back as another score", xml);

  for (int k : {-13, -2, -1, 1, 2, 13}) {
    ruvy::Score moved = first.score;
    if (ruvy::transpose(moved, k).applied) check_rewrite(moved);
  }
  for (int t : {1, 3, 4, 5, 7, 32767}) {
    ruvy::Score rebarred = first.score;
    if (ruvy::set_bar_length(rebarred, t).applied) check_rewrite(rebarred);
  }
  return 0;
}
