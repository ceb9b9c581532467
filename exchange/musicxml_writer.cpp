/*
 * Turns a score into a MusicXML partwise document with one part and one voice, sent out piecewise
 * through a text sink. The score is first cut into pieces, each lying within one bar, and the
 * beams, repeats, endings, chords and syllables all refer to those pieces or bars by index. The
 * writer then walks the bars once, with cursors for the next piece and the next mark that only
 * move forward, so both lists have to be in score order. An open tie, an open hyphen and a held
 * syllable are carried from note to note, across bar lines too. The helpers only append text, and
 * the order of their calls is the element order MusicXML prescribes.
 */
#include "exchange/musicxml_writer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "exchange/pitch.h"
#include "exchange/title.h"
#include "render/beams.h"
#include "render/pieces.h"
#include "score/chord.h"
#include "score/repeats.h"
#include "score/writer.h"

namespace ruvy::exchange {

namespace {

// Divisions per quarter: an eighth is one division.
constexpr int kDivisions = 2;

// The value counts eighths without the dot, which append_note writes as its own element: a dotted
// quarter comes here as 2. Anything other than 1, 2 or 4 is named a whole note.
const char* type_name(int value) {
  switch (value) {
    case 1:
      return "eighth";
    case 2:
      return "quarter";
    case 4:
      return "half";
    default:
      return "whole";
  }
}

// Accidental::none would come out as a natural, so the caller has to rule it out first.
const char* accidental_name(Accidental a) {
  switch (a) {
    case Accidental::sharp:
      return "sharp";
    case Accidental::flat:
      return "flat";
    default:
      return "natural";
  }
}

// A semitone as MusicXML's step and alter, spelled as the chord table spells it.
void append_step(std::string& out, const char* tag, int semitone) {
  constexpr const char* kSteps[12] = {"C", "C", "D", "E", "E", "F", "F", "G", "A", "A", "B", "B"};
  constexpr int kAlters[12] = {0, 1, 0, -1, 0, 0, 1, 0, -1, 0, -1, 0};
  // The double modulo brings negative semitones into 0 to 11 as well: -1 gives -1, then 11, which
  // is B. A plain % would leave a negative index.
  const auto i = static_cast<std::size_t>(((semitone % 12) + 12) % 12);
  out += std::string("<") + tag + "-step>" + kSteps[i] + "</" + tag + "-step>";
  // The alter is left out when it is zero, so semitone 3 gives E with alter -1, while 4 gives E
  // alone.
  if (kAlters[i] != 0)
    out += std::string("<") + tag + "-alter>" + std::to_string(kAlters[i]) + "</" + tag + "-alter>";
}

// A chord that does not parse is dropped without a message and the note after it is still written.
// The quality is an index into chord_qualities(), whose musicxml name goes out unescaped and so
// must be valid XML text as it stands.
void append_harmony(std::string& out, std::string_view written) {
  const auto chord = parse_chord(written);
  if (!chord) return;
  const ChordQuality& q = chord_qualities()[static_cast<std::size_t>(chord->quality)];
  out += "      <harmony><root>";
  append_step(out, "root", chord->root);
  out += "</root><kind";
  if (!q.written.empty()) {
    out += " text=\"";
    append_xml_escaped(out, q.written);
    out += '"';
  }
  out += '>';
  out += q.musicxml;
  out += "</kind>";
  if (chord->bass) {
    out += "<bass>";
    append_step(out, "bass", *chord->bass);
    out += "</bass>";
  }
  out += "</harmony>\n";
}

// Indexed by the numeric value of BeamPart, so the order here must follow that enum.
constexpr std::array<const char*, 4> kBeamNames = {"", "begin", "continue", "end"};

// Writes one piece as a note or a rest. The children must keep this order, from pitch through
// duration, tie, voice, type, dot, accidental and beam to notations and lyric, because the
// MusicXML schema fixes their sequence. The lyric is finished XML and is appended unescaped.
void append_note(std::string& out, const Piece& p, bool tie_stop, BeamPart beam,
                 std::string_view lyric = {}) {
  out += "      <note>\n";
  if (p.note) {
    const Spelled s = spell(p);
    out += "        <pitch><step>";
    out += s.step;
    out += "</step>";
    if (s.alter != 0) out += "<alter>" + std::to_string(s.alter) + "</alter>";
    out += "<octave>" + std::to_string(s.octave) + "</octave></pitch>\n";
  } else {
    out += "        <rest/>\n";
  }
  // Eighths times divisions per quarter, halved because a quarter has two eighths: a dotted
  // quarter is 3 * 2 / 2 = 3 divisions.
  out += "        <duration>" + std::to_string(p.eighths() * kDivisions / 2) + "</duration>\n";
  if (tie_stop) out += "        <tie type=\"stop\"/>\n";
  if (p.tie_next) out += "        <tie type=\"start\"/>\n";
  out += "        <voice>1</voice>\n";
  out += std::string("        <type>") + type_name(p.value) + "</type>\n";
  if (p.dotted) out += "        <dot/>\n";
  if (p.note && p.accidental != Accidental::none) {
    out += "        <accidental>";
    out += accidental_name(p.accidental);
    out += "</accidental>\n";
  }
  if (beam != BeamPart::none) {
    out += "        <beam number=\"1\">";
    out += kBeamNames[static_cast<std::size_t>(beam)];
    out += "</beam>\n";
  }
  // MusicXML states a tie twice: tie above is for the sound, tied here is for the drawn curve. A
  // piece in the middle of a chain has both a stop and a start.
  if (tie_stop || p.tie_next) {
    out += "        <notations>";
    if (tie_stop) out += "<tied type=\"stop\"/>";
    if (p.tie_next) out += "<tied type=\"start\"/>";
    out += "</notations>\n";
  }
  out += lyric;
  out += "      </note>\n";
}

// The repeats and endings of each bar: a forward repeat and an ending's start at its left,
// a backward repeat and an ending's stop at its right.
struct BarRepeats {
  bool forward = false, backward = false;
  // Zero means that no ending starts or stops in this bar.
  std::uint8_t ending_start = 0, ending_stop = 0;
  bool ending_open = false;  // the ending stops without its hook: discontinue
};

// Gives one entry per bar, or an empty vector when the cut has no repeats and no endings; callers
// must test for that before indexing. The number of bars must be at least 1, since the clamp below
// subtracts one from it.
std::vector<BarRepeats> bar_repeats(const Score& score, const Cut& cut, std::size_t bars) {
  std::vector<BarRepeats> out;
  if (cut.repeats.empty() && cut.endings.empty()) return out;
  out.resize(bars);
  const auto at = [&](std::size_t bar) -> BarRepeats& { return out[std::min(bar, bars - 1)]; };
  // A repeat that goes back to the end of the one before says so: not every reader assumes it.
  std::size_t piece = 0;
  // The piece cursor is not reset between starts, so this counts on their coming in ascending
  // order. A start at an element without a piece of its own moves on to the next piece.
  for (const std::size_t element : implicit_repeat_starts(score.elements)) {
    while (piece < cut.pieces.size() && cut.pieces[piece].element < element) ++piece;
    if (piece < cut.pieces.size()) at(cut.pieces[piece].bar).forward = true;
  }
  for (const RepeatSign& sign : cut.repeats) {
    if (sign.marks & kRepeatStart) {
      if (sign.bar_line != kNoBarLine)
        at(sign.bar_line + 1).forward = true;
      else if (sign.piece < cut.pieces.size())
        at(cut.pieces[sign.piece].bar).forward = true;
    }
    if (sign.marks & kRepeatEnd) {
      if (sign.bar_line != kNoBarLine)
        at(sign.bar_line).backward = true;
      else if (sign.piece > 0)
        at(cut.pieces[sign.piece - 1].bar).backward = true;
    }
  }
  // The first and last of an ending are piece indexes, both inclusive, and may fall in the same
  // bar.
  for (const Ending& e : cut.endings) {
    at(cut.pieces[e.first].bar).ending_start = e.number;
    BarRepeats& stop = at(cut.pieces[e.last].bar);
    stop.ending_stop = e.number;
    stop.ending_open = !e.closed;
  }
  return out;
}

// Writes nothing for a bar with neither a forward repeat nor an ending's start. Within the
// barline, the style, the ending and the repeat must come in that order.
void append_left_barline(std::string& out, const BarRepeats& r) {
  if (!r.forward && r.ending_start == 0) return;
  out += "      <barline location=\"left\">";
  if (r.forward) out += "<bar-style>heavy-light</bar-style>";
  // An ending alone keeps the line as it is.
  if (!r.forward) out += "<bar-style>regular</bar-style>";
  if (r.ending_start != 0) {
    const std::string n = std::to_string(r.ending_start);
    out += "<ending number=\"" + n + "\" type=\"start\">" + n + ".</ending>";
  }
  if (r.forward) out += "<repeat direction=\"forward\"/>";
  out += "</barline>\n";
}

// The last bar ends with the final bar line, thin and thick, as the pages draw it.
void append_right_barline(std::string& out, const BarRepeats& r, bool last) {
  if (!r.backward && r.ending_stop == 0 && !last) return;
  out += "      <barline location=\"right\">";
  out +=
      r.backward || last ? "<bar-style>light-heavy</bar-style>" : "<bar-style>regular</bar-style>";
  if (r.ending_stop != 0) {
    out += "<ending number=\"" + std::to_string(r.ending_stop) + "\" type=\"" +
           (r.ending_open ? "discontinue" : "stop") + "\"/>";
  }
  if (r.backward) out += "<repeat direction=\"backward\"/>";
  out += "</barline>\n";
}

}  // namespace

void write_musicxml(const Score& score, std::string_view title, const TextSink& sink) {
  const Cut cut = cut_into_bars(score);
  // Parallel to cut.pieces: beams[i] belongs to piece i.
  const std::vector<BeamPart> beams = beam_parts(cut);

  Chunked chunked(sink);
  // A reference to the buffer inside chunked, so everything appended to it is what the flushes
  // send on.
  std::string& out = chunked.text();
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
      "<score-partwise version=\"4.0\">\n";
  // The score's own title wins; the one passed in is used only when that is empty.
  const std::string name = printable_title(score.nazev.empty() ? title : score.nazev);
  if (!name.empty()) {
    out += "  <work><work-title>";
    append_xml_escaped(out, name);
    out += "</work-title></work>\n";
  }
  out += "  <identification>";
  if (const std::string author = printable_title(score.autor); !author.empty()) {
    out += "<creator type=\"composer\">";
    append_xml_escaped(out, author);
    out += "</creator>";
  }
  out +=
      "<encoding><software>Ruvy</software></encoding></identification>\n"
      "  <part-list>\n"
      "    <score-part id=\"P1\"><part-name>Melodie</part-name>"
      "<score-instrument id=\"P1-I1\"><instrument-name>Melodie</instrument-name>"
      "</score-instrument><midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel>"
      "<midi-program>1</midi-program></midi-instrument></score-part>\n"
      "  </part-list>\n"
      "  <part id=\"P1\">\n";

  // Bar i is closed by bar line i; pieces after the last line make an incomplete last bar.
  std::size_t bars = cut.bar_lines.size();
  if (!cut.pieces.empty()) bars = std::max<std::size_t>(bars, cut.pieces.back().bar + 1);
  // An empty score still gets one measure, which carries the attributes and the final bar line.
  if (bars == 0) bars = 1;
  const std::vector<BarRepeats> repeats = bar_repeats(score, cut, bars);

  std::size_t next = 0;
  bool tie_open = false;
  // The words and chords: the first verse, a harmony before its note, hyphens as syllabic.
  std::size_t mark = 0;
  bool hyphen_open = false;
  std::int64_t extend_end = -1;  // the last piece the last syllable is held over
  std::string lyric;
  for (std::size_t bar = 0; bar < bars; ++bar) {
    // An upbeat is measure 0, marked implicit, as notation programs number it.
    const bool upbeat = score.predtakt > 0;
    out += "    <measure number=\"" + std::to_string(upbeat ? bar : bar + 1) + "\"" +
           (upbeat && bar == 0 ? " implicit=\"yes\"" : "") + ">\n";
    // Key, time, clef and tempo are written once; later measures inherit them.
    if (bar == 0) {
      out += "      <attributes>\n";
      out += "        <divisions>" + std::to_string(kDivisions) + "</divisions>\n";
      out += "        <key><fifths>" + std::to_string(score.tonina) + "</fifths></key>\n";
      out += "        <time><beats>" + std::to_string(score.takt) + "</beats><beat-type>" +
             std::to_string(score.jednotka) + "</beat-type></time>\n";
      out += "        <clef><sign>G</sign><line>2</line></clef>\n";
      out += "      </attributes>\n";
      if (score.tempo > 0) {
        const std::string bpm = std::to_string(score.tempo);
        out +=
            "      <direction placement=\"above\"><direction-type><metronome><beat-unit>quarter"
            "</beat-unit><per-minute>" +
            bpm + "</per-minute></metronome></direction-type><sound tempo=\"" + bpm +
            "\"/></direction>\n";
      }
    }
    if (!repeats.empty()) append_left_barline(out, repeats[bar]);
    for (; next < cut.pieces.size() && cut.pieces[next].bar == bar; ++next) {
      const Piece& p = cut.pieces[next];
      lyric.clear();
      // A note split into tied pieces shares one element, so this is true only for its first
      // piece.
      const bool first_piece = next == 0 || cut.pieces[next - 1].element != p.element;
      // Marks must be sorted by piece: one that belonged to an earlier piece would never match and
      // would hold up all those after it. A chord goes straight to the output, ahead of the note,
      // while a syllable waits in lyric to be placed inside it.
      for (; mark < cut.marks.size() && cut.marks[mark].piece == next; ++mark) {
        const SongMark& m = cut.marks[mark];
        if (m.chord) {
          append_harmony(out, m.text);
          continue;
        }
        lyric += "        <lyric number=\"1\"><syllabic>";
        // The previous syllable's hyphen and this one's decide together: three syllables joined by
        // two hyphens give begin, middle, end, and a word of one syllable gives single. Notes
        // without a syllable leave the state as it was.
        lyric += hyphen_open ? (m.hyphen ? "middle" : "end") : (m.hyphen ? "begin" : "single");
        lyric += "</syllabic><text>";
        append_xml_escaped(lyric, m.text);
        lyric += "</text>";
        if (m.extended) lyric += "<extend type=\"start\"/>";
        lyric += "</lyric>\n";
        hyphen_open = m.hyphen;
        extend_end = m.extended ? static_cast<std::int64_t>(m.extend_to) : -1;
      }
      if (first_piece && lyric.empty() && p.note && extend_end >= 0 &&
          score.elements[p.element].text.slabika() == "_") {
        // Compared by element, not by piece, because the extension is written only on a note's
        // first piece. If the last held note is split into pieces 7 and 8, extend_end is 8, yet
        // the stop must already be written at piece 7.
        const bool stop = cut.pieces[static_cast<std::size_t>(extend_end)].element == p.element;
        lyric += std::string("        <lyric number=\"1\"><extend type=\"") +
                 (stop ? "stop" : "continue") + "\"/></lyric>\n";
      }
      append_note(out, p, tie_open, beams[next], lyric);
      chunked.maybe_flush();
      // Set after the note is written, so that the next piece, even in the next bar, closes the
      // tie this one opened.
      tie_open = p.tie_next;
    }
    // Without repeats a default entry stands in, since the last bar needs its final bar line all
    // the same.
    append_right_barline(out, repeats.empty() ? BarRepeats{} : repeats[bar], bar + 1 == bars);
    out += "    </measure>\n";
  }
  out += "  </part>\n</score-partwise>\n";
  // Sends what maybe_flush left in the buffer, including the closing tags.
  chunked.flush();
}

// Gathers the chunks into one string, so the whole document is held in memory.
std::string to_musicxml(const Score& score, std::string_view title) {
  std::string out;
  write_musicxml(score, title, [&](std::string_view text) { out += text; });
  return out;
}

}  // namespace ruvy::exchange
