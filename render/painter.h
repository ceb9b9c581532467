#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "render/canvas.h"
#include "render/pieces.h"
#include "score/model.h"
#include "score/pitch.h"

namespace ruvy {

// Places of the layout, in twips.
inline constexpr double kClefX = 30;
inline constexpr double kClefY = 400;
inline constexpr double kTimeX = 400;
inline constexpr double kTimeY = 600;
inline constexpr std::int32_t kFirstPen = 750;
inline constexpr double kStaffLength = 1'000'000;  // the staff reaches at least this far
inline constexpr double kWidthMargin = 375;        // canvas width beyond the final pen

// The stems of the note images: a pixel wide, up on the head's right, down on its left.
inline constexpr double kStemWidth = 15;
inline constexpr double kStemUpLeft = 120;  // from the head's left edge
inline constexpr double kStemDownLeft = 15;

// Shown when a pen position would leave the 32-bit range.
inline constexpr const char* kTooLongMessage = "Skladba je příliš dlouhá, nelze ji vykreslit celou";

// Codes from the upper octave's c have their stems down and their ties over the heads; the
// codes below, stems up and ties under.
inline constexpr int kStemDownFrom = code_of_step(kStepsPerOctave);

// Notes at or below kLowLedger have a ledger line under the staff, at or above kHighLedger one
// over it. The cut counts what is drawn by the same rules.
inline constexpr int kLowLedger = 1;
inline constexpr int kHighLedger = 24;
inline bool has_ledger_line(int vyska) { return vyska <= kLowLedger || vyska >= kHighLedger; }
// A time signature is drawn for 1 to 32 beats: 3/4, 4/4 and 5/4 from an image each, any other
// from one image per digit. The number of images, 0 where none can be drawn.
int time_signature_pictures(int beats, int unit);
inline bool has_time_signature(int beats, int unit) {
  return time_signature_pictures(beats, unit) > 0;
}
// The key signature after the clef: one sign image per sharp or flat, each this far from the
// last, at the staff positions engravers use; what follows it moves right by its width.
// The signs keep a third of a staff space more from the clef, and a staff space from the time
// signature, as engravers set them.
inline constexpr double kKeyX = 430;
inline constexpr std::int32_t kKeySignAdvance = 120;
inline constexpr std::int32_t kKeyGap = 90;
std::int32_t key_signature_width(int fifths);
// The pitch code of the staff position of sign `i` of the key: sharps on F5 C5 G5 D5 A4 E5 H4,
// flats on H4 E5 A4 D5 G4 C5 F4.
int key_sign_code(int fifths, int i);
// A time signature of two digits takes this much more room than one of one.
std::int32_t time_signature_extra(int beats, int unit);
// Where the first piece stands after the clef, the key and the time signature.
std::int32_t first_pen(int fifths, int beats, int unit);
// Repeat signs: the thick line, the gap from it to the thin line, from the thin line to the
// dots' middles, the dots. Ending brackets: the line's height, its hooks' ends, the number.
inline constexpr double kRepeatThick = 45;
inline constexpr double kRepeatGap = 36;
inline constexpr double kRepeatDotGap = 54;
inline constexpr double kRepeatDotRadius = 20;
inline constexpr double kEndingY = 330;
inline constexpr double kEndingHookY = 470;
inline constexpr double kEndingNumberSize = 180;
inline constexpr double kEndingNumberX = 40;  // from the left hook
inline constexpr double kEndingNumberY = 480;
// Width of one digit image and the place of the lower number, in twips.
inline constexpr double kDigitAdvance = 150;
inline constexpr double kLowerDigitY = 780;

// Top y of a rest image of value 1, 2, 4 or 8 (eighths); 0 for any other value.
std::int32_t pomlka_shora(int poml);
// Top y of the note image of value `delka` (1, 2, 4, 8) at pitch code `vyska`.
std::int32_t nota_shora(int delka, int vyska);
// The same for a head on the staff position of the natural `shown` with `sign` before it.
std::int32_t nota_shora(int delka, int shown, Accidental sign);
// How far a note image advances the pen: sharpened notes carry the sharp in front.
std::int32_t nota_sirka(int delka, int vyska);
// Any note drawn with a sign in front advances as far as a sharpened one.
std::int32_t nota_sirka(int delka, Accidental sign);
// The file name of a note image inside "ruvy/", e.g. "#2U.bmp"; "n" marks a natural sign,
// "b" a flat.
std::string note_image_name(int delka, int vyska);
std::string note_image_name(int delka, int shown, Accidental sign);

// The way a piece's stem is drawn; a whole note and a rest have none.
enum class Stem : std::uint8_t { none, up, down };
// The stem of a piece's own image.
Stem own_stem(const Piece& piece);
// Whether a tie between heads on the staff position of `shown` bends over them, from the stems
// drawn at its two ends: away from the stems where they go one way (or only one has a stem),
// else by the head's place, over from the middle line up, as LilyPond ties.
bool tie_over(int shown, Stem from, Stem to);

// Draws glyphs onto one canvas from the images of one application folder. Every procedure
// that advances the pen returns the new position; positions are checked against the 32-bit
// range (RenderError). `reach()` is the furthest pen position drawn so far, so a caller can
// size the canvas even when a pass stops on an error.
class Painter {
 public:
  Painter(Canvas& canvas, const std::string& app_dir);

  Canvas& canvas() { return canvas_; }
  // Starts a drawing pass on the canvas; images are looked up afresh in it.
  void begin_pass();
  std::int32_t reach() const { return reach_; }

  // A bar line at `pos`; returns the pen after it.
  std::int32_t taktova_cara(std::int32_t pos);
  // A note image of value 1, 2, 4 or 8 with its left edge at `left`, and its ledger line.
  void kresli_notu(int delka, int vyska, std::int32_t left);
  // The same with the head on the position of the natural `shown` and `sign` before it.
  void kresli_notu(int delka, int shown, Accidental sign, std::int32_t left);
  // A note's augmentation dot centred at x = `left`, in the space at or above its head.
  void kresli_tecku(std::int32_t left, int vyska);
  // A tie from x `startc` to x `endc` at the heads of `vyska`: a flat arc above stem-down
  // notes and below stem-up ones.
  void kresli_oblouk(double startc, double endc, int vyska);
  // The same over the heads of `shown` or under them.
  void kresli_oblouk(double startc, double endc, int shown, bool over);
  // One piece of a cut: the note or rest image and its dot.
  void paint_piece(const Piece& piece);
  // An eighth of a beamed group: its head from the quarter note's image with the stem the way
  // the group has it, the stem drawn on to `stem_end` (y); the beam is the caller's.
  void paint_beamed_note(const Piece& piece, bool up, double stem_end);
  // The middle of the head of a note shown on the staff position of `shown`.
  static double head_middle(int shown);
  // The left edge of a piece's head, after the sign before it.
  static double head_left(const Piece& piece);
  // The tie between two consecutive pieces of one note.
  void tie(const Piece& from, const Piece& to);
  // The same, bent over the heads or under them.
  void tie(const Piece& from, const Piece& to, bool over);
  // Where the tie after `from` starts and where the tie before `to` ends; a tie broken by the
  // end of a line of staff runs from one of them to the line's edge.
  static double tie_start(const Piece& from);
  static double tie_end(const Piece& to);
  // Where a piece's dot is centred.
  static double dot_x(const Piece& piece);

  void paint_clef();
  // The key signature's signs from x = kKeyX.
  void paint_key_signature(int fifths);
  // The time signature at x = kTimeX + `shift`; nothing where none can be drawn.
  void paint_time_signature(int beats, int unit, double shift = 0);
  // A repeat sign standing at `pen` (see RepeatSign) with the marks kRepeatStart, kRepeatEnd
  // or both.
  void repeat_sign(double pen, std::uint8_t marks);
  // An ending's bracket from x `left` to `right` over the staff: the number ("1.") and the hook
  // down at its left where it begins, a hook at its right where it is closed; `raise` lifts it
  // that far over notes that would meet its number.
  void ending_bracket(double left, double right, int number, bool begins, bool closed,
                      double raise = 0);
  // A thick bar line from x `left` to `right`, a filled block.
  void thick_bar_line(double left, double right);

  // The five staff lines from x = 0 to `end`.
  void paint_staff(double end);

  // Asks the canvas for every image the header and `pieces` are drawn with, each once in the
  // pass, in a walk that draws nothing: how a pass's images are checked without the pass.
  void ask_images(int beats, int unit, int fifths, std::span<const Piece> pieces);

  // A pen position after a glyph: checked, and remembered as drawn.
  std::int32_t advance(std::int64_t pos);

 private:
  std::size_t note_index(int delka, int shown, Accidental sign) const;
  void note_picture(std::size_t index, int shown, Accidental sign, bool up, std::int32_t left);
  // Paints an image by the number the canvas gave it in this pass, asking for one on first use.
  void picture(const std::string& path, int& id, double x, double y);

  Canvas& canvas_;
  std::int32_t reach_ = 0;
  std::string clef_path_;
  std::array<std::string, 3> time_paths_;  // 3, 4, 5 beats
  std::array<std::string, 10> digit_paths_;
  std::array<std::string, 4> rest_paths_;   // 1, 2, 4, 8 eighths
  std::array<std::string, 32> note_paths_;  // [sign][value][stem up]
  // The canvas's numbers for the images above in this pass; -1 until first painted.
  int clef_id_ = -1;
  std::array<int, 3> time_ids_{};
  std::array<int, 10> digit_ids_{};
  std::array<std::string, 2> key_paths_;  // sharp, flat
  std::array<int, 2> key_ids_{};
  std::array<int, 4> rest_ids_{};
  std::array<int, 32> note_ids_{};
};

// Paints a cut with `painter`: clef, time signature, pieces, bar lines and ties, then the
// staff. Throws the cut's error after painting what comes before it.
std::int32_t paint_cut(Painter& painter, const Cut& cut);

}  // namespace ruvy
