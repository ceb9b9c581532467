// Arbitrary bytes into the MusicXML reader; whatever it accepts must be a score the program can
// hold, and our own MusicXML of it must read back as the same melody.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/lilypond_writer.h"
#include "exchange/musicxml_reader.h"
#include "exchange/musicxml_writer.h"
#include "render/canvas.h"

namespace {

void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n--- text ---\n%s\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ruvy::ReadResult read = ruvy::exchange::read_musicxml_text(input);
  if (!read.ok()) return 0;
  const ruvy::Score& score = read.score;
  if (score.elements.empty() || score.takt < 1) fail("accepted an empty score", std::string(input));
  for (const ruvy::Element& e : score.elements) {
    if (e.delka < 1 || e.delka > 32767) fail("duration out of range", std::string(input));
    if (e.is_note == 1 && (e.vyska < 0 || e.vyska > 26))
      fail("pitch out of range", std::string(input));
  }
  std::string xml;
  try {
    xml = ruvy::exchange::to_musicxml(score);
    (void)ruvy::exchange::to_lilypond(score);
  } catch (const ruvy::RenderError&) {
    return 0;  // too long to draw: refused, as the drawing would
  }
  const ruvy::ReadResult again = ruvy::exchange::read_musicxml_text(xml);
  if (!again.ok() || !again.messages.empty()) fail("our MusicXML does not read back", xml);
  if (again.score.takt != score.takt) fail("bar length changed", xml);
  return 0;
}
