#include "exchange/lilypond_writer.h"

#include <cctype>
#include <map>

#include "exchange/pitch.h"
#include "exchange/title.h"
#include "render/pieces.h"
#include "score/chord.h"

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

const char* kLilyRoots[12] = {"c", "cis", "d", "es", "e", "f", "fis", "g", "as", "a", "bes", "b"};

void append_duration(std::string& out, const Piece& p) {
  out += duration_name(p.value);
  if (p.dotted) out += '.';
}

// What stands between elements for the repeats: at boundary b (before element b) first what
// closes, then what opens. `\repeat volta 2 { ... }` from a repeat's start (or the score's, or
// the end of the repeat before) to its end, its endings as `\alternative { { ... } { ... } }`.
std::map<std::size_t, std::string> repeat_tokens(const Score& score) {
  std::map<std::size_t, std::string> at;
  const auto& e = score.elements;
  const std::size_t n = e.size();
  std::size_t begin = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (e[j].repetice & kRepeatStart) begin = j;
    if (!(e[j].repetice & kRepeatEnd)) continue;
    // The first ending: the run of volta 1 that ends the repeat; the second: the run after it.
    std::size_t first = j + 1;
    while (first > begin + 1 && e[first - 1].volta == 1) --first;
    std::size_t second_end = j + 1;
    while (second_end < n && e[second_end].volta == 2) ++second_end;
    const bool endings = first <= j && second_end > j + 1;
    at[begin] += "\\repeat volta 2 { ";
    if (endings) {
      at[first] += "} \\alternative { { ";
      at[j + 1] += "} { ";
      at[second_end] = "} } " + at[second_end];
      begin = second_end;
    } else {
      at[j + 1] = "} " + at[j + 1];
      begin = j + 1;
    }
  }
  return at;
}

// Writes the tokens of the boundaries up to `upto` not yet written.
void append_tokens(std::string& out, const std::map<std::size_t, std::string>& tokens,
                   std::map<std::size_t, std::string>::const_iterator& next, std::size_t upto) {
  for (; next != tokens.end() && next->first <= upto; ++next) {
    out += ' ';
    out += next->second;
    out.pop_back();  // the blank after the last token; the note adds its own
  }
}

// The score's own tempo, as a metronome mark.
void append_tempo(std::string& out, const Score& score, std::string_view line_end) {
  if (score.tempo <= 0) return;
  out += "\\tempo 4 = " + std::to_string(score.tempo);
  out += line_end;
}

// Fed the pieces in order, it says how many bar lines come before each and whether they get a
// bar check: none where the second ending begins after a first ending shorter than its bar (an
// upbeat completes it after the jump), as LilyPond starts the alternative's time afresh.
class BarChecks {
 public:
  explicit BarChecks(const Score& score) : score_(score) {}

  struct Lines {
    std::uint32_t count = 0;
    bool checked = true;
  };
  Lines before(const Piece& p) {
    const bool jump = last_ != nullptr && score_.elements[last_->element].volta == 1 &&
                      score_.elements[p.element].volta == 2 && so_far_ != bar_eighths(score_);
    const Lines lines{p.bar - bar, !jump};
    if (lines.count > 0) so_far_ = 0;
    so_far_ += p.eighths();
    bar = p.bar;
    last_ = &p;
    return lines;
  }

  std::uint32_t bar = 0;  // the bar of the last piece

 private:
  const Score& score_;
  const Piece* last_ = nullptr;
  std::int64_t so_far_ = 0;  // eighths of the last piece's bar up to its end
};

// The key signature as a major key, on a line of its own; nothing in C major.
// The final bar line, thin and thick, as the pages end; a repeat that ends the piece draws its
// own.
void append_final_bar(std::string& out, const Score& score) {
  if (score.elements.empty() || (score.elements.back().repetice & kRepeatEnd)) return;
  out += " \\bar \"|.\"";
}

void append_key(std::string& out, const Score& score, std::string_view indent) {
  if (score.tonina == 0) return;
  static constexpr const char* kTonics[] = {"ces", "ges", "des", "aes", "ees", "bes", "f",  "c",
                                            "g",   "d",   "a",   "e",   "b",   "fis", "cis"};
  out += indent;
  out += "\\key ";
  out += kTonics[score.tonina + 7];
  out += " \\major\n";
}

// A song: chord names over the staff (in the Czech and German names, B and H), the melody, and
// its words under it, one syllable a note (a tie holds one, rests take none).
void write_song(std::string& out, Chunked& chunked, const Score& score, const Cut& cut) {
  out += "\\score {\n  <<\n";
  if (cut.has_chords) {
    out += "    \\new ChordNames \\with { \\germanChords } \\chordmode {\n     ";
    std::size_t mark = 0;
    for (std::size_t i = 0; i < cut.pieces.size(); ++i) {
      const Piece& p = cut.pieces[i];
      std::optional<Chord> chord;
      for (; mark < cut.marks.size() && cut.marks[mark].piece == i; ++mark)
        if (cut.marks[mark].chord) chord = parse_chord(cut.marks[mark].text);
      out += ' ';
      if (chord) {
        out += kLilyRoots[chord->root];
        append_duration(out, p);
        const ChordQuality& q = chord_qualities()[static_cast<std::size_t>(chord->quality)];
        if (!q.lilypond.empty()) {
          out += ':';
          out += q.lilypond;
        }
        if (chord->bass) {
          out += '/';
          out += kLilyRoots[*chord->bass];
        }
      } else {
        out += 's';
        append_duration(out, p);
      }
      chunked.maybe_flush();
    }
    out += "\n    }\n";
  }
  out += "    \\new Staff {\n      \\clef treble\n";
  append_key(out, score, "      ");
  out += "      \\time " + std::to_string(score.takt) + "/" + std::to_string(score.jednotka) +
         "\n     ";
  append_tempo(out, score, "\n     ");
  if (score.predtakt > 0) out += " \\partial 8*" + std::to_string(score.predtakt) + "\n     ";
  const auto tokens = repeat_tokens(score);
  auto token = tokens.begin();
  BarChecks checks(score);
  for (const Piece& p : cut.pieces) {
    const BarChecks::Lines lines = checks.before(p);
    for (std::uint32_t k = 0; k < lines.count; ++k) out += lines.checked ? " |\n     " : "\n     ";
    append_tokens(out, tokens, token, p.element);
    out += ' ';
    if (p.note) {
      append_pitch(out, p);
    } else {
      out += 'r';
    }
    append_duration(out, p);
    if (p.tie_next) out += '~';
    chunked.maybe_flush();
  }
  for (std::uint32_t bar = checks.bar; bar < cut.bar_lines.size(); ++bar) out += " |";
  append_tokens(out, tokens, token, score.elements.size());
  append_final_bar(out, score);
  out += "\n    }\n";
  if (cut.has_syllables) {
    out += "    \\addlyrics {\n     ";
    std::size_t mark = 0;
    for (std::size_t i = 0; i < cut.pieces.size(); ++i) {
      const Piece& p = cut.pieces[i];
      if (!p.note || (i > 0 && cut.pieces[i - 1].element == p.element)) continue;
      const SongMark* syllable = nullptr;
      for (; mark < cut.marks.size() && cut.marks[mark].piece == i; ++mark)
        if (!cut.marks[mark].chord) syllable = &cut.marks[mark];
      out += ' ';
      if (syllable) {
        append_string(out, syllable->text);
        if (syllable->hyphen) out += " --";
        if (syllable->extended && !syllable->hyphen) out += " __";
      } else {
        out += '_';  // a note without a syllable, or one a syllable is held over
      }
      chunked.maybe_flush();
    }
    out += "\n    }\n";
  }
  out += "  >>\n  \\layout { }\n}\n";
  chunked.flush();
}

}  // namespace

void write_lilypond(const Score& score, std::string_view title, const TextSink& sink) {
  const Cut cut = cut_into_bars(score);

  Chunked chunked(sink);
  std::string& out = chunked.text();
  out += "\\version \"2.24.0\"\n\n";
  out += "\\header {\n";
  const std::string name = printable_title(score.nazev.empty() ? title : score.nazev);
  if (!name.empty()) {
    out += "  title = ";
    append_string(out, name);
    out += '\n';
  }
  if (const std::string author = printable_title(score.autor); !author.empty()) {
    out += "  composer = ";
    append_string(out, author);
    out += '\n';
  }
  out += "  tagline = ##f\n}\n\n";
  if (!cut.marks.empty()) return write_song(out, chunked, score, cut);
  out += "\\score {\n  \\new Staff {\n    \\clef treble\n";
  append_key(out, score, "    ");
  out +=
      "    \\time " + std::to_string(score.takt) + "/" + std::to_string(score.jednotka) + "\n    ";
  append_tempo(out, score, "\n    ");
  if (score.predtakt > 0) out += "\\partial 8*" + std::to_string(score.predtakt) + "\n    ";

  // A bar check where the drawing has a bar line, one bar per line.
  const auto tokens = repeat_tokens(score);
  auto token = tokens.begin();
  BarChecks checks(score);
  bool line_empty = true;
  for (const Piece& p : cut.pieces) {
    const BarChecks::Lines lines = checks.before(p);
    for (std::uint32_t k = 0; k < lines.count; ++k) {
      out += lines.checked ? " |\n    " : "\n    ";
      line_empty = true;
    }
    if (token != tokens.end() && token->first <= p.element) {
      const std::size_t before = out.size();
      append_tokens(out, tokens, token, p.element);
      if (line_empty) out.erase(before, 1);  // no blank at the start of a line
      line_empty = false;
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
  for (std::uint32_t bar = checks.bar; bar < cut.bar_lines.size(); ++bar) out += " |";
  append_tokens(out, tokens, token, score.elements.size());
  append_final_bar(out, score);
  out += "\n  }\n  \\layout { }\n}\n";
  chunked.flush();
}

std::string to_lilypond(const Score& score, std::string_view title) {
  std::string out;
  write_lilypond(score, title, [&](std::string_view text) { out += text; });
  return out;
}

}  // namespace ruvy::exchange
