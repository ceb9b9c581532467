#include "exchange/lilypond_writer.h"

#include <cctype>

#include "exchange/pitch.h"
#include "exchange/title.h"
#include "render/pieces.h"

namespace ruvy::exchange {

namespace {

// LilyPond's duration of a value in eighths: 8 is a whole note.
const char* duration_name(int value) {
  switch (value) {
    case 1:
      return "8";
    case 2:
      return "4";
    case 4:
      return "2";
    default:
      return "1";
  }
}

void append_pitch(std::string& out, const Piece& piece) {
  const Spelled s = spell(piece);
  out += static_cast<char>(std::tolower(static_cast<unsigned char>(s.step)));
  if (s.alter > 0) out += "is";
  if (s.alter < 0) out += "es";
  // Absolute pitch: c' is middle C.
  for (int o = 3; o < s.octave; ++o) out += '\'';
  for (int o = s.octave; o < 3; ++o) out += ',';
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

void write_lilypond(const Score& score, std::string_view title, const TextSink& sink) {
  const Cut cut = cut_into_bars(score);

  Chunked chunked(sink);
  std::string& out = chunked.text();
  out += "\\version \"2.24.0\"\n\n";
  out += "\\header {\n";
  const std::string name = printable_title(title);
  if (!name.empty()) {
    out += "  title = ";
    append_string(out, name);
    out += '\n';
  }
  out += "  tagline = ##f\n}\n\n";
  out += "\\score {\n  \\new Staff {\n    \\clef treble\n";
  if (score.tonina != 0) {
    static constexpr const char* kTonics[] = {"ces", "ges", "des", "aes", "ees", "bes", "f",  "c",
                                              "g",   "d",   "a",   "e",   "b",   "fis", "cis"};
    out += "    \\key ";
    out += kTonics[score.tonina + 7];
    out += " \\major\n";
  }
  out +=
      "    \\time " + std::to_string(score.takt) + "/" + std::to_string(score.jednotka) + "\n    ";

  // A bar check where the drawing has a bar line, one bar per line.
  std::uint32_t bar = 0;
  bool line_empty = true;
  for (const Piece& p : cut.pieces) {
    for (; bar < p.bar; ++bar) {
      out += " |\n    ";
      line_empty = true;
    }
    if (!line_empty) out += ' ';
    line_empty = false;
    if (p.note) {
      append_pitch(out, p);
    } else {
      out += 'r';
    }
    out += duration_name(p.value);
    if (p.dotted) out += '.';
    if (p.tie_next) out += '~';
    chunked.maybe_flush();
  }
  // A score that ends on a bar line gets its last check too.
  for (; bar < cut.bar_lines.size(); ++bar) out += " |";
  out += "\n  }\n  \\layout { }\n}\n";
  chunked.flush();
}

std::string to_lilypond(const Score& score, std::string_view title) {
  std::string out;
  write_lilypond(score, title, [&](std::string_view text) { out += text; });
  return out;
}

}  // namespace ruvy::exchange
