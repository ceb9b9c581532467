/*
 * Drives the main window with clicks and keys and checks the score, the selection, the undo
 * history and the picture that result. A test opens a score from XML, picks an element with
 * click_on or Ctrl and an arrow, presses keys, and reads the outcome back through codes(),
 * lengths() and view(). Commands that prompt take their answer from dialogs_.inputs, which
 * therefore has to be filled before the command runs. The XML gives lengths in quarters while the
 * score keeps them in eighths, so delka="1" reads back as 2.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "score/edit.h"
#include "score/messages.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;
using testing::quarters;
using testing::score_xml;
using Texts = std::vector<std::string>;
using Codes = std::vector<int>;

// C E G as quarters, then a quarter rest.
const std::string kTriad =
    R"(<nota delka="1" vyska="C"/><nota delka="1" vyska="E"/><nota delka="1" vyska="G"/>)"
    R"(<pomlka delka="1"/>)";

// Black, white and grey have equal channels and never match; a pixel counts when its blue exceeds
// its red by more than 80. So (0, 0, 200) counts and (120, 120, 120) does not. An empty image
// gives false.
bool has_colour(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qBlue(p) > qRed(p) + 80) return true;
    }
  return false;
}

class EditingTest : public testing::WindowTest {
 protected:
  // A click in the middle of the element's first piece, in view coordinates.
  void click_on(std::size_t element) {
    // Nothing here scrolls, so the element has to be in view already; a test that has scrolled
    // away presses Home first.
    const auto spans = window_->element_spans(element);
    ASSERT_FALSE(spans.empty());
    // Spans are measured from the start of the strip with 15 units to a pixel. A span from 1500 to
    // 1800 has its middle at 1650, which is pixel 110; with the view scrolled by 50 the click
    // lands at x = 60.
    const int x = static_cast<int>((spans[0].first + spans[0].second) / 2 / 15) -
                  window_->picruvy()->offset();
    QTest::mouseClick(window_->picruvy(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 60));
  }

  // A rest reads as 0, the same as the note C, so a list of codes alone does not tell the two
  // apart.
  Codes codes() const {
    Codes out;
    for (const Element& e : window_->score().elements) out.push_back(e.vyska);
    return out;
  }
  std::vector<float> lengths() const {
    std::vector<float> out;
    for (const Element& e : window_->score().elements) out.push_back(e.delka);
    return out;
  }

  QImage view() const { return window_->picruvy()->grab().toImage(); }
};

TEST_F(EditingTest, AClickSelectsTheNoteAndDrawsItInColour) {
  open(kTriad);
  EXPECT_FALSE(has_colour(view()));
  // The order goes forward to the rest and back to the first note. The single highlight checked
  // each time shows that a click moves the selection and does not add to it.
  for (std::size_t element : {1u, 3u, 0u}) {
    click_on(element);
    EXPECT_EQ(window_->selection(), element);
    ASSERT_EQ(window_->picruvy()->highlights().size(), 1u);
    const auto [from, to] = window_->element_spans(element)[0];
    EXPECT_EQ(window_->picruvy()->highlights()[0].from, from);
    EXPECT_EQ(window_->picruvy()->highlights()[0].to, to);
    EXPECT_TRUE(has_colour(view()));
  }
  // Only the selected element is coloured: the part of the view left of it stays black.
  click_on(2);
  // The span is turned into pixels without subtracting the scroll offset, which holds while the
  // view stands at the start of the strip. The crop then ends one pixel short of that edge.
  const int left = static_cast<int>(window_->element_spans(2)[0].first / 15);
  EXPECT_FALSE(has_colour(view().copy(0, 0, left - 1, 137)));

  key(QKeyCombination(Qt::Key_Escape));
  EXPECT_EQ(window_->selection(), std::nullopt);
  EXPECT_FALSE(has_colour(view()));

  // A click beside every note clears the selection too.
  click_on(1);
  QTest::mouseClick(window_->picruvy(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 60));
  EXPECT_EQ(window_->selection(), std::nullopt);
}

TEST_F(EditingTest, CtrlWithTheArrowsMovesTheSelectionAndTheViewFollows) {
  open(quarters(80));
  // With nothing selected and the view at the start, the first press picks element 0 instead of
  // stepping past it.
  key(Qt::CTRL | Qt::Key_Right);
  EXPECT_EQ(window_->selection(), 0u);
  key(Qt::CTRL | Qt::Key_Left);
  EXPECT_EQ(window_->selection(), 0u);  // stays at the first
  // From element 0, 79 steps reach element 79, the last of 80; the press after that must leave it
  // there.
  for (int i = 0; i < 79; ++i) key(Qt::CTRL | Qt::Key_Right);
  EXPECT_EQ(window_->selection(), 79u);
  key(Qt::CTRL | Qt::Key_Right);
  EXPECT_EQ(window_->selection(), 79u);
  // The last note is in view.
  const auto spans = window_->element_spans(79);
  const int offset = window_->picruvy()->offset();
  EXPECT_GT(offset, 0);
  // Both edges are compared, so the last note must be in view as a whole and not just begin there.
  EXPECT_GE(spans[0].first / 15, offset);
  EXPECT_LE(spans[0].second / 15, offset + 617);
  // click_on(0) needs the first note on screen, and the view still stands at the end of the strip.
  key(QKeyCombination(Qt::Key_Home));
  click_on(0);
  key(Qt::CTRL | Qt::Key_Left);
  EXPECT_EQ(window_->selection(), 0u);

  // Without a selection they start from the view, which stays where it is.
  key(QKeyCombination(Qt::Key_Escape));
  key(QKeyCombination(Qt::Key_PageDown));
  key(QKeyCombination(Qt::Key_PageDown));
  const int view = window_->picruvy()->offset();
  // An element counts as in view when the left edge of its first piece and the right edge of its
  // last both fit. `view` is the offset read once after paging; the last check of the test
  // confirms that it has not moved since.
  const auto in_view = [&](std::size_t element) {
    const auto s = window_->element_spans(element);
    return !s.empty() && s.front().first / 15 >= view && s.back().second / 15 <= view + 617;
  };
  key(Qt::CTRL | Qt::Key_Right);
  ASSERT_TRUE(window_->selection());
  const std::size_t first = *window_->selection();
  EXPECT_TRUE(in_view(first));
  // The neighbour before it does not fit, so Ctrl+Right chose the leftmost element wholly in view.
  // The two pages down keep `first` above 0, so the subtraction cannot wrap.
  EXPECT_FALSE(in_view(first - 1));
  key(QKeyCombination(Qt::Key_Escape));
  key(Qt::CTRL | Qt::Key_Left);
  ASSERT_TRUE(window_->selection());
  EXPECT_TRUE(in_view(*window_->selection()));
  // The mirror case: Ctrl+Left starts from the rightmost element wholly in view, so the next one
  // no longer fits.
  EXPECT_FALSE(in_view(*window_->selection() + 1));
  EXPECT_EQ(window_->picruvy()->offset(), view);
}

// One table row: the keys to press and the state of the whole score expected after the last of
// them.
struct KeyEdit {
  const char* name;
  std::vector<QKeyCombination> keys;  // pressed with element 1 (E, a quarter) selected
  Codes codes;
  std::vector<float> lengths;
  std::optional<std::size_t> selection;
  // The text of the newest undo step, so with several keys it belongs to the last one.
  const char* undo_name;
};

// GoogleTest finds this by argument lookup in the type's own namespace and prints the row's name
// on a failure instead of its raw bytes.
void PrintTo(const KeyEdit& c, std::ostream* os) { *os << c.name; }

class KeyEditTest : public EditingTest, public ::testing::WithParamInterface<KeyEdit> {};

TEST_P(KeyEditTest, TheKeyEditsTheSelectionAndUndoTakesItBack) {
  const KeyEdit& c = GetParam();
  open(kTriad);
  const Score before = window_->score();
  click_on(1);
  for (QKeyCombination k : c.keys) key(k);
  EXPECT_EQ(codes(), c.codes);
  EXPECT_EQ(lengths(), c.lengths);
  EXPECT_EQ(window_->selection(), c.selection);
  const Score& after = window_->score();
  // The recomputation runs on a copy, so the bounds that the edit left in the score are compared
  // with those of a full scan.
  Score bounds = after;
  recompute_bounds(bounds);
  EXPECT_EQ(after.min_vyska, bounds.min_vyska);
  EXPECT_EQ(after.max_vyska, bounds.max_vyska);
  EXPECT_EQ(window_->undo_stack().undoText().toStdString(), c.undo_name);
  EXPECT_TRUE(window_->has_unsaved_changes());

  // One Ctrl+Z for each key: the F and D of melody_by_letters are two steps. The selection must
  // come back to 1 even after edits that moved it, and the document must count as unchanged again.
  for (std::size_t i = 0; i < c.keys.size(); ++i) key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(window_->score(), before);
  EXPECT_EQ(window_->selection(), 1u);
  EXPECT_FALSE(window_->has_unsaved_changes());
}

const auto Up = QKeyCombination(Qt::Key_Up);
const auto Down = QKeyCombination(Qt::Key_Down);

// The selected E has code 4. A step up gives F, 6, and so does a semitone up, as nothing lies
// between them; a semitone down gives 3, and two steps down go over 2 to 0. A digit is the new
// length in eighths, so 4 makes a half, and the dot turns 2 into 3. Letters, the rest and the copy
// go in behind the selection and become the selection themselves, so F and then D end with 3
// selected. After Delete, index 1 stays selected and is now the G.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEditTest,
    ::testing::Values(
        KeyEdit{"step_up", {Up}, {0, 6, 8, 0}, {2, 2, 2, 2}, 1, "Výška noty"},
        KeyEdit{"two_steps_down", {Down, Down}, {0, 0, 8, 0}, {2, 2, 2, 2}, 1, "Výška noty"},
        KeyEdit{
            "semitone_up", {Qt::SHIFT | Qt::Key_Up}, {0, 6, 8, 0}, {2, 2, 2, 2}, 1, "Výška noty"},
        KeyEdit{"semitone_down",
                {Qt::SHIFT | Qt::Key_Down},
                {0, 3, 8, 0},
                {2, 2, 2, 2},
                1,
                "Výška noty"},
        KeyEdit{"half", {QKeyCombination(Qt::Key_4)}, {0, 4, 8, 0}, {2, 4, 2, 2}, 1, "Délka noty"},
        KeyEdit{
            "eighth", {QKeyCombination(Qt::Key_1)}, {0, 4, 8, 0}, {2, 1, 2, 2}, 1, "Délka noty"},
        KeyEdit{"half_on_the_keypad",
                {Qt::KeypadModifier | Qt::Key_4},
                {0, 4, 8, 0},
                {2, 4, 2, 2},
                1,
                "Délka noty"},
        KeyEdit{"whole", {QKeyCombination(Qt::Key_8)}, {0, 4, 8, 0}, {2, 8, 2, 2}, 1, "Délka noty"},
        // The unshifted digit keys of a Czech keyboard: č is 4, + is 1.
        KeyEdit{"half_on_a_czech_keyboard",
                {QKeyCombination(static_cast<Qt::Key>(0x10C))},
                {0, 4, 8, 0},
                {2, 4, 2, 2},
                1,
                "Délka noty"},
        KeyEdit{"eighth_on_a_czech_keyboard",
                {QKeyCombination(Qt::Key_Plus)},
                {0, 4, 8, 0},
                {2, 1, 2, 2},
                1,
                "Délka noty"},
        KeyEdit{"dot", {QKeyCombination(Qt::Key_Period)}, {0, 4, 8, 0}, {2, 3, 2, 2}, 1, "Tečka"},
        KeyEdit{"letter_a",
                {QKeyCombination(Qt::Key_A)},
                {0, 4, 10, 8, 0},
                {2, 2, 2, 2, 2},
                2,
                "Vložení noty A"},
        KeyEdit{"shift_letter_is_an_octave_up",
                {Qt::SHIFT | Qt::Key_H},
                {0, 4, 26, 8, 0},
                {2, 2, 2, 2, 2},
                2,
                "Vložení noty h"},
        KeyEdit{"melody_by_letters",
                {QKeyCombination(Qt::Key_F), QKeyCombination(Qt::Key_D)},
                {0, 4, 6, 2, 8, 0},
                {2, 2, 2, 2, 2, 2},
                3,
                "Vložení noty D"},
        KeyEdit{"rest",
                {QKeyCombination(Qt::Key_R)},
                {0, 4, 0, 8, 0},
                {2, 2, 2, 2, 2},
                2,
                "Vložení pomlky"},
        KeyEdit{"copy",
                {QKeyCombination(Qt::Key_Insert)},
                {0, 4, 4, 8, 0},
                {2, 2, 2, 2, 2},
                2,
                "Vložení kopie"},
        KeyEdit{
            "delete", {QKeyCombination(Qt::Key_Delete)}, {0, 8, 0}, {2, 2, 2}, 1, "Smazání noty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditingTest, UndoAndRedoWalkExactlyThroughMixedEdits) {
  open(kTriad + R"(<nota delka="2" vyska="c"/>)");
  // seen[0] is the opened score and seen[i] the score after step i; the walks below rely on that
  // numbering.
  std::vector<Score> seen{window_->score()};
  const auto step = [&](const std::function<void()>& edit) {
    edit();
    seen.push_back(window_->score());
  };
  step([&] {
    click_on(0);
    key(QKeyCombination(Qt::Key_Delete));  // at the start
  });
  // Deleting the first of five elements leaves 0 to 3, so the click hits the last one and G goes
  // in behind it.
  step([&] {
    click_on(3);
    key(QKeyCombination(Qt::Key_G));  // after the last
  });
  step([&] { key(QKeyCombination(Qt::Key_Insert)); });  // the same note again, at the end
  step([&] {
    dialogs_.inputs = {"-2"};
    window_->transpozice_Click();  // every element
  });
  step([&] {
    dialogs_.inputs = {"+3"};
    window_->semitones_command();  // every note, each by its own number of codes
  });
  step([&] {
    dialogs_.inputs = {"3"};
    window_->transp_Click();  // no element
  });
  step([&] {
    click_on(1);
    key(QKeyCombination(Qt::Key_Period));  // in the middle
  });
  // Each step must have pushed exactly one undo entry; with more or fewer, a single Ctrl+Z would
  // no longer correspond to one entry of `seen`.
  ASSERT_EQ(window_->undo_stack().count(), 7);
  // Runs from 7 down to 1, since i - 1 is the index compared: the last undo is checked against
  // seen[0].
  for (std::size_t i = seen.size() - 1; i > 0; --i) {
    key(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(window_->score(), seen[i - 1]) << "undo to step " << i - 1;
  }
  for (std::size_t i = 1; i < seen.size(); ++i) {
    key(Qt::CTRL | Qt::Key_Y);
    EXPECT_EQ(window_->score(), seen[i]) << "redo of step " << i;
  }
}

TEST_F(EditingTest, EditsThatTheScoreCannotHoldChangeNothing) {
  open(R"(<nota delka="0.5" vyska="h"/><nota delka="1" vyska="C"/><pomlka delka="1"/>)");
  const Score before = window_->score();
  struct Refused {
    std::size_t element;
    QKeyCombination key;
  };
  // Each row meets a limit: h can rise neither a step nor a semitone, C can fall by neither, the
  // eighth takes no dot, and a rest has no pitch to raise.
  for (const Refused& r : {Refused{0, Up}, Refused{0, Qt::SHIFT | Qt::Key_Up},
                           Refused{0, QKeyCombination(Qt::Key_Period)}, Refused{1, Down},
                           Refused{1, Qt::SHIFT | Qt::Key_Down}, Refused{2, Up}}) {
    click_on(r.element);
    key(r.key);
    EXPECT_EQ(window_->score(), before) << r.element;
  }
  // A refused edit must not leave an empty step behind, or the next Ctrl+Z would appear to do
  // nothing.
  EXPECT_EQ(window_->undo_stack().count(), 0);
  EXPECT_TRUE(dialogs_.calls.empty());
}

// A letter enters the note the key signature gives its place, as a musician reads the staff;
// the arrows step through the key's notes, Shift with them by a semitone.
TEST_F(EditingTest, LettersAndArrowsFollowTheKeySignature) {
  struct Case {
    const char* tonina;
    QKeyCombination key;
    std::optional<int> code;  // appended at the end; none: refused with a beep
    const char* undo_name;
  };
  // The signature alters the plain letter: in G the F becomes Fis, 7, and in F the H becomes B,
  // 11. Shift adds an octave, which is 14 codes, so B at 11 becomes b at 25. The two refusals fall
  // off the ends of the range: Ces would take C below code 0, and Cis would take h above 26.
  for (const Case& c : {Case{"G", QKeyCombination(Qt::Key_F), 7, "Vložení noty Fis"},
                        Case{"F", QKeyCombination(Qt::Key_H), 11, "Vložení noty B"},
                        Case{"Es", Qt::SHIFT | Qt::Key_E, 17, "Vložení noty es"},
                        Case{"Ces", Qt::SHIFT | Qt::Key_H, 25, "Vložení noty b"},
                        Case{"Ces", QKeyCombination(Qt::Key_C), std::nullopt, ""},
                        Case{"Cis", Qt::SHIFT | Qt::Key_H, std::nullopt, ""}}) {
    open(kTriad);
    dialogs_.inputs = {c.tonina};
    window_->key_command();
    // Setting the key can itself be an undo step, so the count is taken after it and a refused
    // letter is measured against that.
    const std::size_t steps = static_cast<std::size_t>(window_->undo_stack().count());
    key(c.key);
    if (!c.code) {
      EXPECT_EQ(window_->score().elements.size(), 4u) << c.tonina;
      EXPECT_EQ(static_cast<std::size_t>(window_->undo_stack().count()), steps) << c.tonina;
      continue;
    }
    ASSERT_EQ(window_->score().elements.size(), 5u) << c.tonina;
    EXPECT_EQ(window_->score().elements.back().vyska, *c.code) << c.tonina;
    EXPECT_EQ(window_->undo_stack().undoText().toStdString(), c.undo_name);
  }

  open(kTriad);
  dialogs_.inputs = {"G"};
  window_->key_command();
  // The menu and F1 name the notes the letters give.
  ASSERT_NE(command("Nota Fis"), nullptr);
  // The action is renamed but keeps its letter: F is still the key to press for Fis.
  EXPECT_EQ(command("Nota Fis")->shortcut(), QKeySequence(Qt::Key_F));
  EXPECT_NE(command("Nota fis před vybranou"), nullptr);
  EXPECT_EQ(command("Nota F"), nullptr);
  // The line break in the pattern makes it match the whole name, not the start of a longer one
  // such as "Nota Fis před vybranou".
  EXPECT_NE(window_->help_text().indexOf(QString::fromUtf8("Nota Fis\n")), -1);
  key(Qt::CTRL | Qt::Key_Z);
  EXPECT_NE(command("Nota F"), nullptr);  // the key undone, the names with it
  key(Qt::CTRL | Qt::Key_Y);
  click_on(1);  // E
  key(Up);
  EXPECT_EQ(codes(), (Codes{0, 7, 8, 0}));  // Fis, not F with a natural
  key(Up);
  EXPECT_EQ(codes(), (Codes{0, 8, 8, 0}));
  // From G, 8, a step down returns to Fis, 7, and the semitone then gives F, 6.
  key(Down);
  key(Qt::SHIFT | Qt::Key_Down);
  EXPECT_EQ(codes(), (Codes{0, 6, 8, 0}));  // Shift reaches the F the key does not have
}

TEST_F(EditingTest, WithoutASelectionOnlyEnteringWorks) {
  open(kTriad);
  for (QKeyCombination k : {Up, QKeyCombination(Qt::Key_4), QKeyCombination(Qt::Key_Delete),
                            QKeyCombination(Qt::Key_Period)})
    key(k);
  // The 4 is remembered as the length for the next note, but that is no change to the score and so
  // makes no undo step.
  EXPECT_EQ(window_->undo_stack().count(), 0);
  // A letter appends a note of the length the 4 chose (a half) and selects it.
  key(QKeyCombination(Qt::Key_D));
  EXPECT_EQ(codes(), (Codes{0, 4, 8, 0, 2}));
  EXPECT_EQ(lengths().back(), 4);
  EXPECT_EQ(window_->selection(), 4u);
  EXPECT_EQ(window_->score().elements.back().is_note, 1);
}

TEST_F(EditingTest, TheLayoutFollowsAnEdit) {
  open(quarters(4));
  const int before = window_->picruvy()->strip_width();
  click_on(3);
  key(QKeyCombination(Qt::Key_8));  // a whole note after three quarters crosses the bar line
  const Cut& cut = window_->cut();
  // Three quarters and a whole make seven quarters. The bar line after the fourth cuts the last
  // note into one quarter and three, and the seventh does not reach a second bar line.
  ASSERT_EQ(cut.bar_lines.size(), 1u);
  std::size_t pieces_of_last = 0;
  for (const Piece& p : cut.pieces) pieces_of_last += p.element == 3;
  EXPECT_EQ(pieces_of_last, 2u);  // tied over the bar line
  EXPECT_EQ(window_->element_spans(3).size(), 2u);
  // There is one highlight for each piece, so both parts of the tied note are coloured.
  EXPECT_EQ(window_->picruvy()->highlights().size(), 2u);
  EXPECT_GE(window_->picruvy()->strip_width(), before);
}

TEST_F(EditingTest, SemitoneTranspositionKeepsTheMelodyAndIsOneStep) {
  open(kTriad);
  dialogs_.inputs = {"+2"};
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_T);
  EXPECT_EQ(dialogs_.prompts, Texts{kSemitonePrompt});
  // Codes are not evenly spaced in semitones: the same +2 adds 2 codes to C and to G but 3 to E,
  // from 4 to 7. Adding a fixed number of codes would bend the melody.
  EXPECT_EQ(codes(), (Codes{2, 7, 10, 0}));  // D Fis A, the rest alone
  // The lowest value is 2 although the rest reads as 0, so rests are left out of the bounds.
  EXPECT_EQ(window_->score().min_vyska, 2);
  EXPECT_EQ(window_->score().max_vyska, 10);
  EXPECT_EQ(window_->undo_stack().undoText().toStdString(), "Transpozice o půltóny +2");

  dialogs_.inputs = {"+20"};
  window_->semitones_command();
  EXPECT_EQ(dialogs_.messages, Texts{msg::kSemitonesTooHigh});
  EXPECT_EQ(codes(), (Codes{2, 7, 10, 0}));

  // One undo goes straight back to the opened score, because the refused +20 changed no note and
  // left no step.
  key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(codes(), (Codes{0, 4, 8, 0}));
}

TEST_F(EditingTest, ASoundingNoteHasItsOwnColour) {
  open(kTriad);
  click_on(0);
  window_->set_sounding(2);
  const auto& h = window_->picruvy()->highlights();
  // The selected note and the sounding one are highlighted side by side; ending the sound must
  // take away just its own highlight.
  ASSERT_EQ(h.size(), 2u);
  EXPECT_NE(h[0].rgb, h[1].rgb);
  window_->set_sounding(std::nullopt);
  EXPECT_EQ(window_->picruvy()->highlights().size(), 1u);
}

TEST_F(EditingTest, EscapeAsksItsHandlersFirst) {
  open(kTriad);
  click_on(1);
  bool playing = true;
  // A handler that returns true has used up the Escape, and the selection stays. This one returns
  // the old value after clearing it, so the first press stops the playing and the second gets
  // through to the selection.
  window_->add_escape_handler([&] {
    const bool was = playing;
    playing = false;
    return was;
  });
  key(QKeyCombination(Qt::Key_Escape));
  EXPECT_FALSE(playing);
  EXPECT_EQ(window_->selection(), 1u);
  key(QKeyCombination(Qt::Key_Escape));
  EXPECT_EQ(window_->selection(), std::nullopt);
}

}  // namespace
}  // namespace ruvy
