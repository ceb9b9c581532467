#include "render/painter.h"

#include "render/pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

bool stem_up(int delka, int vyska) { return delka != 8 && vyska < kStemDownFrom; }
// How the file's own spelling draws a code: on its natural, a sharp for an odd code.
Accidental own_sign(int vyska) { return is_sharp(vyska) ? Accidental::sharp : Accidental::none; }
// The staff position of the middle line, H4.
constexpr int kMiddleLineCode = code_of_step(6);
constexpr std::array<const char*, 4> kSignPrefixes = {"", "#", "n", "b"};

constexpr double kNoteDotRadius = 20;
constexpr double kRestDotRadius = 15;
constexpr double kRestDotY = 720;
constexpr double kRestDotGap = 30;
constexpr double kLedgerOverhang = 45;
constexpr double kHeadWidth = 135;
constexpr double kHalfSpace = 45;
// Ties: how far from the heads they start and end, and how high they rise at most.
constexpr double kTieGap = 15;
constexpr double kTieEndOffset = 40;
constexpr double kTieMaxHeight = 80;
// How far from the head's middle a stem drawn on starts, inside the image's own stem.
constexpr double kImageStemOverlap = 300;
// A sign image's top above the middle of the head it stands for.
constexpr double kSignAboveHead = 155;

// Centre height of a note head: a sharp's head sits on its natural.
double head_y(int vyska) { return 1040 - 22.5 * natural_of(vyska); }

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
  // A sharp's head sits on its natural, so the top follows the staff step: 45 twips a step.
  const int step = staff_step(vyska);
  if (delka == 8 || vyska >= kStemDownFrom)
    return is_sharp(vyska) ? 885 - 45 * step : 985 - 45 * step;
  return 705 - 45 * step;
}

std::int32_t nota_shora(int delka, int shown, Accidental sign) {
  return nota_shora(delka, shown + (sign == Accidental::none ? 0 : 1));
}

std::int32_t nota_sirka(int /*delka*/, int vyska) { return is_sharp(vyska) ? 525 : 375; }

std::int32_t nota_sirka(int /*delka*/, Accidental sign) {
  return sign == Accidental::none ? 375 : 525;
}

std::string note_image_name(int delka, int shown, Accidental sign) {
  std::string name = kSignPrefixes[static_cast<std::size_t>(sign)];
  name += std::to_string(delka);
  if (stem_up(delka, shown)) name += 'U';
  name += ".bmp";
  return name;
}

std::string note_image_name(int delka, int vyska) {
  return note_image_name(delka, natural_of(vyska), own_sign(vyska));
}

Stem own_stem(const Piece& piece) {
  if (!piece.note || piece.value == 8) return Stem::none;
  return stem_up(piece.value, piece.shown) ? Stem::up : Stem::down;
}

bool tie_over(int shown, Stem from, Stem to) {
  if (from == Stem::none) from = to;
  if (to == Stem::none) to = from;
  if (from == to && from != Stem::none) return from == Stem::down;
  return natural_of(shown) >= kMiddleLineCode;
}

std::int32_t key_signature_width(int fifths) {
  const int n = std::min(std::abs(fifths), 7);
  return n == 0 ? 0 : n * kKeySignAdvance + static_cast<std::int32_t>(kKeyX - kTimeX) + kKeyGap;
}

int key_sign_code(int fifths, int i) {
  static constexpr std::array<int, 7> kSharps = {20, 14, 22, 16, 10, 18, 12};
  static constexpr std::array<int, 7> kFlats = {12, 18, 10, 16, 8, 14, 6};
  return (fifths > 0 ? kSharps : kFlats)[static_cast<std::size_t>(i)];
}

std::int32_t time_signature_extra(int beats, int unit) {
  return time_signature_pictures(beats, unit) == 3 ? 150 : 0;
}

std::int32_t first_pen(int fifths, int beats, int unit) {
  return kFirstPen + key_signature_width(fifths) + time_signature_extra(beats, unit);
}

int time_signature_pictures(int beats, int unit) {
  if (beats < 1 || beats > kMaxSignatureBeats || (unit != 2 && unit != 4 && unit != 8)) return 0;
  if (unit == 4 && beats >= 3 && beats <= 5) return 1;
  return (beats >= 10 ? 2 : 1) + 1;
}

Painter::Painter(Canvas& canvas, const std::string& app_dir) : canvas_(canvas) {
  time_ids_.fill(-1);
  digit_ids_.fill(-1);
  key_ids_.fill(-1);
  key_paths_ = {app_dir + "/znaky/#.bmp", app_dir + "/znaky/b.bmp"};
  for (int d = 0; d < 10; ++d)
    digit_paths_[static_cast<std::size_t>(d)] =
        app_dir + "/takty/cifry/" + std::to_string(d) + ".bmp";
  rest_ids_.fill(-1);
  note_ids_.fill(-1);
  clef_path_ = app_dir + "/klic.bmp";
  for (int t = 3; t <= 5; ++t)
    time_paths_[t - 3] = app_dir + "/takty/" + std::to_string(t) + ".bmp";
  constexpr std::array<int, 4> kValues{1, 2, 4, 8};
  for (int i = 0; i < 4; ++i) {
    rest_paths_[i] = app_dir + "/pomlky/" + std::to_string(kValues[i]) + ".bmp";
    // The low C and the first stem-down code stand for stem up and down.
    for (int sign = 0; sign < 4; ++sign) {
      for (int up = 0; up < 2; ++up) {
        note_paths_[sign * 8 + i * 2 + up] =
            app_dir + "/ruvy/" +
            note_image_name(kValues[i], up ? kLowestCode : kStemDownFrom,
                            static_cast<Accidental>(sign));
      }
    }
  }
}

std::size_t Painter::note_index(int delka, int shown, Accidental sign) const {
  return static_cast<std::size_t>(static_cast<int>(sign) * 8 + value_index(delka) * 2 +
                                  (stem_up(delka, shown) ? 1 : 0));
}

void Painter::begin_pass() {
  canvas_.begin_pass();
  clef_id_ = -1;
  time_ids_.fill(-1);
  digit_ids_.fill(-1);
  key_ids_.fill(-1);
  rest_ids_.fill(-1);
  note_ids_.fill(-1);
}

void Painter::ask_images(int beats, int unit, int fifths, std::span<const Piece> pieces) {
  const auto ask = [this](const std::string& path, int& id) {
    if (id < 0) id = canvas_.picture_id(path);
  };
  ask(clef_path_, clef_id_);
  if (fifths != 0) ask(key_paths_[fifths > 0 ? 0 : 1], key_ids_[fifths > 0 ? 0 : 1]);
  const int pictures = time_signature_pictures(beats, unit);
  if (pictures == 1) {
    const auto i = static_cast<std::size_t>(beats - 3);
    ask(time_paths_[i], time_ids_[i]);
  } else if (pictures > 1) {
    for (const char c : std::to_string(beats) + std::to_string(unit)) {
      const auto d = static_cast<std::size_t>(c - '0');
      ask(digit_paths_[d], digit_ids_[d]);
    }
  }
  std::uint64_t notes = 0;
  std::uint32_t rests = 0;
  for (const Piece& piece : pieces) {
    if (piece.note)
      notes |= std::uint64_t{1} << note_index(piece.value, piece.shown, piece.accidental);
    else
      rests |= 1u << value_index(piece.value);
  }
  for (std::size_t i = 0; i < note_paths_.size(); ++i)
    if ((notes >> i) & 1) ask(note_paths_[i], note_ids_[i]);
  for (std::size_t i = 0; i < rest_paths_.size(); ++i)
    if ((rests >> i) & 1) ask(rest_paths_[i], rest_ids_[i]);
}

void Painter::picture(const std::string& path, int& id, double x, double y) {
  if (id < 0) id = canvas_.picture_id(path);
  canvas_.paint_picture_by_id(id, x, y);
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
  kresli_notu(delka, natural_of(vyska), own_sign(vyska), left);
}

void Painter::kresli_notu(int delka, int shown, Accidental sign, std::int32_t left) {
  note_picture(note_index(delka, shown, sign), shown, sign, stem_up(delka, shown), left);
}

void Painter::note_picture(std::size_t i, int shown, Accidental sign, bool up, std::int32_t left) {
  // An image's top by its own stem's way: the same head stands lower in a stem-up image, and a
  // stem-down image with a sign reaches higher for the sign.
  const int step = staff_step(shown);
  const std::int32_t top =
      up ? 705 - 45 * step : (sign != Accidental::none ? 885 : 985) - 45 * step;
  picture(note_paths_[i], note_ids_[i], left, top);
  // Ledger lines reach 45 twips past both sides of the head, which follows the sign.
  const double head = left + (sign != Accidental::none ? kSharpWidth : 0);
  const double from = head - kLedgerOverhang;
  const double to = head + kHeadWidth + kLedgerOverhang;
  if (shown <= kLowLedger) canvas_.line(from, 1040, to, 1040);
  if (shown >= kHighLedger) canvas_.line(from, 500, to, 500);
}

void Painter::kresli_tecku(std::int32_t left, int vyska) {
  // A dot belongs to its head; on a line it moves up into the space, so the line cannot hide it.
  canvas_.disc(left, head_y(vyska) - (on_line(vyska) ? kHalfSpace : 0), kNoteDotRadius);
}

void Painter::kresli_oblouk(double startc, double endc, int vyska) {
  kresli_oblouk(startc, endc, vyska, vyska >= kStemDownFrom);
}

void Painter::kresli_oblouk(double startc, double endc, int vyska, bool over) {
  // A flat arc of a circle through both ends, rising slowly with its length and never more
  // than a staff space, away from the stems.
  const double chord = std::max(endc - startc, 2 * kTieGap);
  const double height = std::min(kTieMaxHeight, 25 + chord / 16);
  const double radius = (chord * chord / 4 + height * height) / (2 * height);
  const double half = std::asin(std::min(1.0, chord / 2 / radius));
  const double x = (startc + endc) / 2;
  constexpr double kUp = std::numbers::pi / 2;
  if (over) {
    const double ends = head_y(vyska) - kTieEndOffset;
    canvas_.arc(x, ends - height + radius, radius, kUp - half, kUp + half);
  } else {
    const double ends = head_y(vyska) + kTieEndOffset;
    canvas_.arc(x, ends + height - radius, radius, 3 * kUp - half, 3 * kUp + half);
  }
}

double Painter::dot_x(const Piece& piece) {
  if (piece.note) return piece.end() - (piece.value == 8 ? 150 : 200);
  return piece.pen + kRestAdvance + kRestDotGap;
}

void Painter::paint_piece(const Piece& piece) {
  if (piece.note) {
    kresli_notu(piece.value, piece.shown, piece.accidental, piece.pen);
    if (piece.dotted) kresli_tecku(static_cast<std::int32_t>(dot_x(piece)), piece.shown);
    return;
  }
  const auto i = static_cast<std::size_t>(value_index(piece.value));
  picture(rest_paths_[i], rest_ids_[i], piece.pen, pomlka_shora(piece.value));
  if (piece.dotted) canvas_.disc(dot_x(piece), kRestDotY, kRestDotRadius);
}

double Painter::head_middle(int shown) { return head_y(shown); }

double Painter::head_left(const Piece& piece) {
  return piece.pen + (piece.accidental != Accidental::none ? kSharpWidth : 0);
}

void Painter::paint_beamed_note(const Piece& piece, bool up, double stem_end) {
  const std::size_t i = static_cast<std::size_t>(static_cast<int>(piece.accidental) * 8 +
                                                 value_index(2) * 2 + (up ? 1 : 0));
  note_picture(i, piece.shown, piece.accidental, up, piece.pen);
  // The image's stem reaches kMinStemLength less a little; the rest to the beam is drawn on,
  // overlapping the image's stem so no seam shows.
  const double left = head_left(piece) + (up ? kStemUpLeft : kStemDownLeft);
  const double from = head_y(piece.shown) + (up ? -kImageStemOverlap : kImageStemOverlap);
  fill_rectangle(canvas_, left, std::min(from, stem_end), left + kStemWidth,
                 std::max(from, stem_end));
}

double Painter::tie_start(const Piece& from) {
  // Just right of the head, or of its dot.
  const double head_right =
      from.pen + (from.accidental != Accidental::none ? kSharpWidth : 0) + kHeadWidth + kTieGap;
  return from.dotted ? std::max(head_right, dot_x(from) + kNoteDotRadius + kTieGap) : head_right;
}

// Just left of the head, or of its sharp, which stands at the pen.
double Painter::tie_end(const Piece& to) { return to.pen - kTieGap; }

void Painter::tie(const Piece& from, const Piece& to) {
  kresli_oblouk(tie_start(from), tie_end(to), from.shown);
}

void Painter::tie(const Piece& from, const Piece& to, bool over) {
  kresli_oblouk(tie_start(from), tie_end(to), from.shown, over);
}

void Painter::paint_clef() { picture(clef_path_, clef_id_, kClefX, kClefY); }

void Painter::paint_key_signature(int fifths) {
  const int n = std::min(std::abs(fifths), 7);
  const std::size_t i = fifths > 0 ? 0 : 1;
  for (int k = 0; k < n; ++k) {
    // The sign's middle on its staff position, as in a note image with its sign.
    picture(key_paths_[i], key_ids_[i], kKeyX + k * kKeySignAdvance,
            head_y(key_sign_code(fifths, k)) - kSignAboveHead);
  }
}

void Painter::paint_time_signature(int beats, int unit, double shift) {
  const int pictures = time_signature_pictures(beats, unit);
  if (pictures == 0) return;
  const double x = kTimeX + shift;
  if (pictures == 1) {
    const auto i = static_cast<std::size_t>(beats - 3);
    picture(time_paths_[i], time_ids_[i], x, kTimeY);
    return;
  }
  // Each number centred over the wider one.
  const std::string upper = std::to_string(beats), lower = std::to_string(unit);
  const double width = kDigitAdvance * static_cast<double>(std::max(upper.size(), lower.size()));
  const auto number = [&](const std::string& digits, double y) {
    double left = x + (width - kDigitAdvance * static_cast<double>(digits.size())) / 2;
    for (const char c : digits) {
      const auto d = static_cast<std::size_t>(c - '0');
      picture(digit_paths_[d], digit_ids_[d], left, y);
      left += kDigitAdvance;
    }
  };
  number(upper, kTimeY);
  number(lower, kLowerDigitY);
}

void Painter::thick_bar_line(double left, double right) {
  fill_rectangle(canvas_, left, 600, right, 950);
  advance(static_cast<std::int64_t>(std::ceil(right)));
}

void Painter::repeat_sign(double pen, std::uint8_t marks) {
  const bool start = (marks & kRepeatStart) != 0, end = (marks & kRepeatEnd) != 0;
  // The thick line's left edge, and which way the thin line and the dots lie from it.
  double thick = pen;
  if (end) thick = start ? pen - kRepeatThick / 2 : pen - kRepeatThick;
  const auto side = [&](double thin) {
    canvas_.line(thin, 600, thin, 950);
    const double dots = thin + (thin > thick ? kRepeatDotGap : -kRepeatDotGap);
    canvas_.disc(dots, 725, kRepeatDotRadius);
    canvas_.disc(dots, 815, kRepeatDotRadius);
  };
  if (end) side(thick - kRepeatGap);
  thick_bar_line(thick, thick + kRepeatThick);
  if (start) side(thick + kRepeatThick + kRepeatGap);
}

void Painter::ending_bracket(double left, double right, int number, bool begins, bool closed,
                             double raise) {
  const double y = kEndingY - raise, hook = kEndingHookY - raise;
  canvas_.line(left, y, right, y);
  if (begins) {
    canvas_.line(left, y, left, hook);
    canvas_.text(std::to_string(number) + ".", left + kEndingNumberX, kEndingNumberY - raise,
                 kEndingNumberSize, TextAlign::left);
  }
  if (closed) canvas_.line(right, y, right, hook);
}

void Painter::paint_staff(double end) {
  for (int j = 1; j <= 5; ++j) canvas_.line(0, 500 + 90 * j, end, 500 + 90 * j);
}

}  // namespace ruvy
