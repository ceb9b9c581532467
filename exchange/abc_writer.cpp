#include "exchange/abc_writer.h"

#include <array>
#include <cctype>
#include <map>
#include <utility>

#include "exchange/pitch.h"
#include "exchange/title.h"
#include "render/beams.h"
#include "render/pieces.h"
#include "score/chord.h"
#include "score/spelling.h"

namespace ruvy::exchange {

namespace {

constexpr std::size_t kBarsPerLine = 4;

// 6/8, 9/8, 12/8: beats of three eighths.
bool is_compound_meter(const Score& score) {
  return score.jednotka == 8 && score.takt > 3 && score.takt % 3 == 0;
}

constexpr std::array<const char*, 15> kKeys = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                               "G",  "D",  "A",  "E",  "B",  "F#", "C#"};

// A header text: one line, and "%" would start a comment.
std::string field_text(std::string_view text) {
  std::string out;
  for (const char c : printable_title(text)) {
    if (c == '%') out += '\\';
    out += c;
  }
  return out;
}

// A syllable as w: writes it: "~" for a space, "\-" for a hyphen inside it; the characters that
// would align it otherwise are dropped.
std::string syllable_text(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c == ' ') {
      out += '~';
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '%') {
      out += "\\%";
    } else if (c != '_' && c != '*' && c != '|' && c != '\\' && c != '~') {
      out += c;
    }
  }
  return out;
}

int letter_of(char step) {
  constexpr std::string_view kLetters = "CDEFGAB";
  return static_cast<int>(kLetters.find(step));
}

// What a reader makes of a note without a sign, and so which notes need one: readers differ on
// whether an accidental holds for its octave or for every octave of its letter, so a note gets
// its sign unless both would give it without.
class Accidentals {
 public:
  explicit Accidentals(int fifths) : fifths_(fifths) {}
  void bar_line() {
    by_octave_.clear();
    by_letter_.clear();
  }
  // Whether the note needs its sign written; remembers it when written.
  bool write(int letter, int octave, int alter, bool drawn) {
    const int key = key_alter(fifths_, letter);
    const auto o = by_octave_.find({letter, octave});
    const auto l = by_letter_.find(letter);
    const int in_octave = o == by_octave_.end() ? key : o->second;
    const int in_letter = l == by_letter_.end() ? key : l->second;
    if (!drawn && in_octave == alter && in_letter == alter) return false;
    by_octave_[{letter, octave}] = alter;
    by_letter_[letter] = alter;
    return true;
  }

 private:
  int fifths_;
  std::map<std::pair<int, int>, int> by_octave_;
  std::map<int, int> by_letter_;
};

void append_note(std::string& out, const Piece& p, int eighths, Accidentals& accidentals) {
  if (!p.note) {
    out += 'z';
  } else {
    const Spelled s = spell(p);
    const int letter = letter_of(s.step);
    if (accidentals.write(letter, s.octave, s.alter, p.accidental != Accidental::none)) {
      if (s.alter > 0) out += std::string(static_cast<std::size_t>(s.alter), '^');
      if (s.alter < 0) out += std::string(static_cast<std::size_t>(-s.alter), '_');
      if (s.alter == 0) out += '=';
    }
    if (s.octave <= kLowCOctave) {
      out += s.step;
      for (int o = s.octave; o < kLowCOctave; ++o) out += ',';
    } else {
      out += static_cast<char>(s.step - 'A' + 'a');
      for (int o = kLowCOctave + 1; o < s.octave; ++o) out += '\'';
    }
  }
  if (eighths != 1) out += std::to_string(eighths);
  if (p.tie_next) out += '-';
}

}  // namespace

std::string abc_chord(std::string_view written) {
  const auto chord = parse_chord(written);
  if (!chord) return {};
  static constexpr std::array<const char*, 12> kRoots = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                         "F#", "G",  "Ab", "A",  "Bb", "B"};
  std::string quality(chord_qualities()[static_cast<std::size_t>(chord->quality)].written);
  if (quality.starts_with("mi")) quality = "m" + quality.substr(2);
  if (quality == "+") quality = "aug";
  std::string out = kRoots[static_cast<std::size_t>(chord->root)] + quality;
  if (chord->bass) out += std::string("/") + kRoots[static_cast<std::size_t>(*chord->bass)];
  return out;
}

void write_abc(const Score& score, std::string_view title, const TextSink& sink) {
  const Cut cut = cut_into_bars(score);
  Chunked chunked(sink);
  std::string& out = chunked.text();
  out += "X:1\n";
  const std::string name = field_text(score.nazev.empty() ? title : score.nazev);
  out += "T:" + name + "\n";
  if (const std::string author = field_text(score.autor); !author.empty())
    out += "C:" + author + "\n";
  out += "M:" + std::to_string(score.takt) + "/" + std::to_string(score.jednotka) + "\n";
  out += "L:1/8\n";
  // A compound meter counts its beats in dotted quarters, where the tempo allows.
  if (score.tempo > 0 && is_compound_meter(score) && score.tempo % 3 == 0) {
    out += "Q:3/8=" + std::to_string(score.tempo * 2 / 3) + "\n";
  } else if (score.tempo > 0) {
    out += "Q:1/4=" + std::to_string(score.tempo) + "\n";
  }
  const int fifths = std::clamp<int>(score.tonina, kMinFifths, kMaxFifths);
  out += std::string("K:") + kKeys[static_cast<std::size_t>(fifths + 7)] + "\n";

  const auto& pieces = cut.pieces;
  const auto& elements = score.elements;
  const bool words = cut.has_syllables;
  const auto first_of_element = [&](std::size_t i) {
    return i == 0 || pieces[i - 1].element != pieces[i].element;
  };
  const auto last_of_element = [&](std::size_t i) {
    return i + 1 == pieces.size() || pieces[i + 1].element != pieces[i].element;
  };

  Accidentals accidentals(fifths);
  std::string line, lyrics;
  std::size_t bars_on_line = 0;
  bool line_has_notes = false;
  bool lyric_hyphen = false;
  const auto end_line = [&] {
    // "A:|" at a line's start would read as a field.
    if (line.size() > 1 && line[1] == ':' && std::isalpha(static_cast<unsigned char>(line[0])))
      out += ' ';
    out += line + "\n";
    if (words && line_has_notes) out += "w:" + lyrics + "\n";
    line.clear();
    lyrics.clear();
    lyric_hyphen = false;
    line_has_notes = false;
    bars_on_line = 0;
    chunked.maybe_flush();
  };
  // A bar line or a repeat sign between pieces i - 1 and i (i == pieces.size(): the end), and
  // the ending that starts at piece i.
  struct Sign {
    std::string bar;     // the bar line or repeat sign; empty for none
    std::string ending;  // "[1 " or "[2 " where an ending starts
    bool empty() const { return bar.empty() && ending.empty(); }
  };
  const auto separator = [&](std::size_t i, bool bar_line) {
    const bool ends =
        i > 0 && last_of_element(i - 1) && (elements[pieces[i - 1].element].repetice & kRepeatEnd);
    const bool starts = i < pieces.size() && first_of_element(i) &&
                        (elements[pieces[i].element].repetice & kRepeatStart);
    const int volta_before = i > 0 ? elements[pieces[i - 1].element].volta : 0;
    const int volta = i < pieces.size() ? elements[pieces[i].element].volta : 0;
    const bool new_ending =
        i < pieces.size() && first_of_element(i) && volta != 0 && (volta != volta_before || ends);
    Sign sign;
    if (ends && starts) {
      sign.bar = "::";
    } else if (ends) {
      sign.bar = ":|";
    } else if (starts) {
      sign.bar = "|:";
    } else if (i == pieces.size()) {
      sign.bar = "|]";
    } else if (volta_before == 2 && volta != 2) {
      sign.bar = "||";  // the end of the second ending
    } else if (bar_line) {
      sign.bar = "|";
    }
    if (new_ending) sign.ending = "[" + std::to_string(volta) + " ";
    return sign;
  };

  // Eighths written together share a beam: the groups the pages and MusicXML beam.
  const std::vector<BeamPart> beams = beam_parts(cut);

  if (!pieces.empty()) {
    const Sign first = separator(0, false);
    if (!first.bar.empty()) line += first.bar + " ";
    line += first.ending;
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const Element& e = elements[p.element];
    const bool joined = beams[i] == BeamPart::middle || beams[i] == BeamPart::end;
    if (i > 0 && joined && separator(i, false).empty()) {
      // no space: one beam
    } else if (i > 0) {
      const bool bar_line = pieces[i - 1].bar != p.bar;
      const Sign sign = separator(i, bar_line);
      if (!sign.bar.empty()) {
        line += sign.bar;
        accidentals.bar_line();
        if (bar_line && ++bars_on_line >= kBarsPerLine) {
          end_line();
        } else {
          line += ' ';
        }
      } else {
        line += ' ';
      }
      line += sign.ending;
    }
    if (first_of_element(i) && !e.text.akord().empty()) {
      if (const std::string chord = abc_chord(e.text.akord()); !chord.empty())
        line += "\"" + chord + "\"";
    }
    // A rest is one token to its bar's end: ABC has no tie for rests, so only a bar line cuts it.
    int eighths = p.eighths();
    if (!p.note) {
      while (i + 1 < pieces.size() && pieces[i + 1].element == p.element &&
             pieces[i + 1].bar == p.bar)
        eighths += pieces[++i].eighths();
    }
    append_note(line, p, eighths, accidentals);
    if (p.note) {
      line_has_notes = true;
      if (!lyrics.empty() && !lyric_hyphen) lyrics += ' ';
      lyric_hyphen = false;
      const std::string_view syllable = e.text.slabika();
      if (!first_of_element(i) || syllable.empty()) {
        lyrics += '*';  // a tied note's continuation, or a note without words
      } else if (syllable == "_") {
        lyrics += '_';
      } else if (syllable.size() > 1 && syllable.back() == '-') {
        lyrics += syllable_text(syllable.substr(0, syllable.size() - 1)) + "-";
        lyric_hyphen = true;
      } else {
        lyrics += syllable_text(syllable);
      }
    }
  }
  line += pieces.empty() ? std::string("|]") : separator(pieces.size(), true).bar;
  end_line();
  chunked.flush();
}

std::string to_abc(const Score& score, std::string_view title) {
  std::string out;
  write_abc(score, title, [&](std::string_view text) { out += text; });
  return out;
}

}  // namespace ruvy::exchange
