#include "exchange/musicxml_writer.h"

#include "exchange/pitch.h"
#include "exchange/title.h"
#include "render/pieces.h"

namespace ruvy::exchange {

namespace {

// Divisions per quarter: an eighth is one division.
constexpr int kDivisions = 2;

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

void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

void append_note(std::string& out, const Piece& p, bool tie_stop) {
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
  if (tie_stop || p.tie_next) {
    out += "        <notations>";
    if (tie_stop) out += "<tied type=\"stop\"/>";
    if (p.tie_next) out += "<tied type=\"start\"/>";
    out += "</notations>\n";
  }
  out += "      </note>\n";
}

}  // namespace

void write_musicxml(const Score& score, std::string_view title, const TextSink& sink) {
  const Cut cut = cut_into_bars(score);

  Chunked chunked(sink);
  std::string& out = chunked.text();
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
      "<score-partwise version=\"4.0\">\n";
  const std::string name = printable_title(title);
  if (!name.empty()) {
    out += "  <work><work-title>";
    append_escaped(out, name);
    out += "</work-title></work>\n";
  }
  out +=
      "  <identification><encoding><software>Ruvy</software></encoding></identification>\n"
      "  <part-list>\n"
      "    <score-part id=\"P1\"><part-name>Melodie</part-name></score-part>\n"
      "  </part-list>\n"
      "  <part id=\"P1\">\n";

  // Bar i is closed by bar line i; pieces after the last line make an incomplete last bar.
  std::size_t bars = cut.bar_lines.size();
  if (!cut.pieces.empty()) bars = std::max<std::size_t>(bars, cut.pieces.back().bar + 1);
  if (bars == 0) bars = 1;

  std::size_t next = 0;
  bool tie_open = false;
  for (std::size_t bar = 0; bar < bars; ++bar) {
    out += "    <measure number=\"" + std::to_string(bar + 1) + "\">\n";
    if (bar == 0) {
      out += "      <attributes>\n";
      out += "        <divisions>" + std::to_string(kDivisions) + "</divisions>\n";
      out += "        <key><fifths>" + std::to_string(score.tonina) + "</fifths></key>\n";
      out += "        <time><beats>" + std::to_string(score.takt) + "</beats><beat-type>" +
             std::to_string(score.jednotka) + "</beat-type></time>\n";
      out += "        <clef><sign>G</sign><line>2</line></clef>\n";
      out += "      </attributes>\n";
    }
    for (; next < cut.pieces.size() && cut.pieces[next].bar == bar; ++next) {
      const Piece& p = cut.pieces[next];
      append_note(out, p, tie_open);
      chunked.maybe_flush();
      tie_open = p.tie_next;
    }
    out += "    </measure>\n";
  }
  out += "  </part>\n</score-partwise>\n";
  chunked.flush();
}

std::string to_musicxml(const Score& score, std::string_view title) {
  std::string out;
  write_musicxml(score, title, [&](std::string_view text) { out += text; });
  return out;
}

}  // namespace ruvy::exchange
