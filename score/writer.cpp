#include "score/writer.h"

#include <charconv>
#include <cmath>

#include "score/spelling.h"

namespace ruvy {

namespace {

// Eighths as quarter beats, to one decimal place, without trailing zeros: 8 -> "4", 3 -> "1.5".
void append_quarter_beats(std::string& out, float delka) {
  if (!std::isfinite(delka)) {
    out += '0';
    return;
  }
  const long long tenths = std::llround(static_cast<double>(delka) * 5.0);
  const unsigned long long magnitude =
      tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths) : tenths;
  if (tenths < 0) out += '-';
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 10).ptr;
  out.append(digits, end);
  if (magnitude % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + magnitude % 10);
  }
}

}  // namespace

std::string sestav_xml(const Score& score) {
  std::string out;
  out.reserve(32 + score.elements.size() * 40);
  out += "<skladba takt=\"";
  out += std::to_string(score.takt);
  out += '/';
  out += std::to_string(score.jednotka);
  out += '"';
  if (score.tonina != 0) {
    out += " tonina=\"";
    out += key_name(score.tonina);
    out += '"';
  }
  out += ">\r\n";
  for (const Element& e : score.elements) {
    if (e.is_note == 1) {
      out += "  <nota delka=\"";
      append_quarter_beats(out, e.delka);
      out += "\" vyska=\"";
      out += pitch_name(e.vyska);
      out += "\"/>\r\n";
    } else {
      out += "  <pomlka delka=\"";
      append_quarter_beats(out, e.delka);
      out += "\"/>\r\n";
    }
  }
  out += "</skladba>";
  return out;
}

}  // namespace ruvy
