#include "render/painter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace ruvy {
namespace {

// Note images are indexed by sharp, value and stem direction.
int value_index(int delka) {
  switch (delka) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      throw std::invalid_argument("note value must be 1, 2, 4 or 8");
  }
}

bool sharpened(int vyska) { return vyska % 2 != 0; }
bool stem_up(int delka, int vyska) { return delka != 8 && vyska < 14; }

// One drawable value of a breakdown; `dot` > 0 puts a dot that far left of (notes) or just
// after (rests) the pen position that follows the value.
struct Piece {
  std::int8_t value = 0;
  std::int16_t dot = 0;
};
using Breakdown = std::array<Piece, 3>;  // unused slots have value 0

// Notes of 1 to 20 eighths. A note of two or more pieces gets one tie over all of them.
constexpr std::array<Breakdown, 21> kNotes{{
    {},
    {{{1, 0}}},
    {{{2, 0}}},
    {{{2, 200}}},
    {{{4, 0}}},
    {{{4, 0}, {1, 0}}},
    {{{4, 200}}},
    {{{4, 0}, {2, 200}}},
    {{{8, 0}}},
    {{{8, 0}, {1, 0}}},
    {{{8, 0}, {2, 0}}},
    {{{8, 0}, {2, 200}}},
    {{{8, 150}}},
    {{{8, 150}, {1, 0}}},
    {{{8, 150}, {2, 0}}},
    {{{8, 150}, {2, 200}}},
    {{{8, 0}, {8, 0}}},
    {{{8, 0}, {8, 0}, {1, 0}}},
    {{{8, 0}, {8, 0}, {2, 0}}},
    {{{8, 0}, {8, 0}, {2, 200}}},
    {{{8, 150}, {8, 0}}},
}};
constexpr std::int64_t kLongestNote = 20;

// Rests of 1 to 15 eighths; a dot is a flag here (always 30 past its image).
constexpr std::array<Breakdown, 16> kRests{{
    {},
    {{{1, 0}}},
    {{{2, 0}}},
    {{{2, 1}}},
    {{{4, 0}}},
    {{{4, 0}, {1, 0}}},
    {{{4, 1}}},
    {{{4, 1}, {1, 0}}},
    {{{8, 0}}},
    {{{8, 0}, {1, 0}}},
    {{{8, 0}, {2, 0}}},
    {{{8, 0}, {2, 1}}},
    {{{8, 1}}},
    {{{8, 1}, {1, 0}}},
    {{{8, 1}, {2, 0}}},
    {{{8, 1}, {2, 1}}},
}};
constexpr std::int64_t kLongestRest = 15;

constexpr double kNoteDotRadius = 20;
constexpr double kRestDotRadius = 15;
constexpr double kRestDotY = 720;
constexpr double kRestAdvance = 180;
constexpr double kRestDotGap = 30;
constexpr double kRestDotAdvance = 90;
constexpr double kSharpWidth = 150;
constexpr double kLedgerOverhang = 45;
constexpr double kHeadWidth = 135;

}  // namespace

std::int32_t pomlka_shora(int poml) {
  switch (poml) {
    case 1:
      return 690;
    case 2:
      return 620;
    case 4:
      return 720;
    case 8:
      return 680;
    default:
      return 0;
  }
}

std::int32_t nota_shora(int delka, int vyska) {
  // The natural below a sharp; e is even, so 22.5 * e is 45 * (e / 2).
  const int e = vyska - vyska % 2;
  if (delka == 8 || vyska >= 14) {
    return sharpened(vyska) ? 885 - 45 * (e / 2) : 985 - 45 * (vyska / 2);
  }
  return 705 - 45 * (e / 2);
}

std::int32_t nota_sirka(int /*delka*/, int vyska) { return sharpened(vyska) ? 525 : 375; }

std::string note_image_name(int delka, int vyska) {
  std::string name;
  if (sharpened(vyska)) name += '#';
  name += std::to_string(delka);
  if (stem_up(delka, vyska)) name += 'U';
  name += ".bmp";
  return name;
}

Painter::Painter(Canvas& canvas, const std::string& app_dir) : canvas_(canvas) {
  clef_path_ = app_dir + "/klic.bmp";
  for (int t = 3; t <= 5; ++t)
    time_paths_[t - 3] = app_dir + "/takty/" + std::to_string(t) + ".bmp";
  constexpr std::array<int, 4> kValues{1, 2, 4, 8};
  for (int i = 0; i < 4; ++i) {
    rest_paths_[i] = app_dir + "/pomlky/" + std::to_string(kValues[i]) + ".bmp";
    // Codes 1 and 0 stand for sharpened and natural; 0 and 14 for stem up and down.
    for (int sharp = 0; sharp < 2; ++sharp) {
      for (int up = 0; up < 2; ++up) {
        note_paths_[sharp * 8 + i * 2 + up] =
            app_dir + "/ruvy/" + note_image_name(kValues[i], (up ? 0 : 14) + sharp);
      }
    }
  }
}

const std::string& Painter::note_path(int delka, int vyska) const {
  return note_paths_[(sharpened(vyska) ? 8 : 0) + value_index(delka) * 2 +
                     (stem_up(delka, vyska) ? 1 : 0)];
}

std::int32_t Painter::advance(std::int64_t pos) {
  if (pos > std::numeric_limits<std::int32_t>::max() ||
      pos < std::numeric_limits<std::int32_t>::min()) {
    throw RenderError(kTooLongMessage);
  }
  const auto checked = static_cast<std::int32_t>(pos);
  reach_ = std::max(reach_, checked);
  return checked;
}

std::int32_t Painter::taktova_cara(std::int32_t pos) {
  canvas_.line(pos, 600, pos, 950);
  return advance(std::int64_t{pos} + 200);
}

void Painter::kresli_notu(int delka, int vyska, std::int32_t left) {
  canvas_.paint_picture(note_path(delka, vyska), left, nota_shora(delka, vyska));
  // Ledger lines reach 45 twips past both sides of the head, which follows the sharp.
  const double head = left + (sharpened(vyska) ? kSharpWidth : 0);
  const double from = head - kLedgerOverhang;
  const double to = head + kHeadWidth + kLedgerOverhang;
  if (vyska <= 1) canvas_.line(from, 1040, to, 1040);
  if (vyska >= 24) canvas_.line(from, 500, to, 500);
}

void Painter::kresli_tecku(std::int32_t left, int vyska) {
  canvas_.disc(left, 1040 - 22.5 * vyska, kNoteDotRadius);
}

void Painter::kresli_oblouk(std::int32_t startc, std::int32_t endc, int vyska) {
  const double d = static_cast<double>(endc) - startc;
  const double x = endc - d / 2 - 130;
  // Arcs run counter-clockwise: 0 to pi is the upper half, pi to 2 pi the lower.
  if (vyska >= 14) {
    canvas_.arc(x, 1000 - 22.5 * vyska, d / 4, 0, std::numbers::pi);
  } else {
    canvas_.arc(x, 1100 - 22.5 * vyska, d / 4, std::numbers::pi, 2 * std::numbers::pi);
  }
}

std::int32_t Painter::note_piece(int value, int vyska, std::int32_t left) {
  kresli_notu(value, vyska, left);
  return advance(std::int64_t{left} + nota_sirka(value, vyska));
}

std::int32_t Painter::nota_paint(std::int64_t delka, int vyska, std::int32_t act_pos) {
  if (delka <= 0) return act_pos;
  std::int32_t x = act_pos;
  int pieces = 0;
  // Beyond the table: whole notes until the table can take the rest.
  for (; delka > kLongestNote; delka -= 8, ++pieces) x = note_piece(8, vyska, x);
  for (const Piece& piece : kNotes[static_cast<std::size_t>(delka)]) {
    if (piece.value == 0) break;
    x = note_piece(piece.value, vyska, x);
    if (piece.dot > 0) kresli_tecku(x - piece.dot, vyska);
    ++pieces;
  }
  if (pieces > 1) kresli_oblouk(act_pos, x, vyska);
  return x;
}

std::int32_t Painter::rest_piece(int value, bool dotted, std::int32_t left) {
  canvas_.paint_picture(rest_paths_[static_cast<std::size_t>(value_index(value))], left,
                        pomlka_shora(value));
  std::int32_t x = advance(left + kRestAdvance);
  if (dotted) {
    canvas_.disc(x + kRestDotGap, kRestDotY, kRestDotRadius);
    x = advance(x + kRestDotAdvance);
  }
  return x;
}

std::int32_t Painter::pomlcka_paint(std::int64_t delka, std::int32_t act_pos) {
  if (delka <= 0) return act_pos;
  std::int32_t x = act_pos;
  for (; delka > kLongestRest; delka -= 8) x = rest_piece(8, false, x);
  for (const Piece& piece : kRests[static_cast<std::size_t>(delka)]) {
    if (piece.value == 0) break;
    x = rest_piece(piece.value, piece.dot != 0, x);
  }
  return x;
}

void Painter::paint_clef() { canvas_.paint_picture(clef_path_, kClefX, kClefY); }

void Painter::paint_time_signature(int takt) {
  if (takt > 2 && takt < 6) {
    canvas_.paint_picture(time_paths_[static_cast<std::size_t>(takt - 3)], kTimeX, kTimeY);
  }
}

void Painter::paint_staff(double end) {
  for (int j = 1; j <= 5; ++j) canvas_.line(0, 500 + 90 * j, end, 500 + 90 * j);
}

}  // namespace ruvy
