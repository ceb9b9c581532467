// The words and chords of a song typed in the window, as a user types them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QUndoStack>
#include <string>
#include <vector>

#include "score/chord.h"
#include "score/reader.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"
#include "ui/syllable_editor.h"

namespace ruvy {
namespace {

using testing::quarters;
using Texts = std::vector<std::string>;

class SongsTest : public testing::WindowTest {
 protected:
  std::vector<std::string> syllables() const {
    std::vector<std::string> out;
    for (const Element& e : window_->score().elements) out.emplace_back(e.text.slabika());
    return out;
  }
  // Keys go where the platform sends them: to the widget with the focus.
  QWidget* focus() const {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr ? w : window_.get();
  }
  void type(const char* text) { QTest::keyClicks(focus(), QString::fromUtf8(text)); }
  void press(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(focus(), k, m);
  }
  void press(char c) { QTest::keyClick(focus(), c); }
  SyllableEditor& editor() const { return *window_->syllable_editor(); }
};

// Three quarters, a rest, a note tied over the bar line (one element) and two more quarters.
const std::string kTune = R"(<nota delka="1" vyska="G"/><nota delka="1" vyska="E"/>)"
                          R"(<nota delka="1" vyska="G"/><pomlka delka="0.5"/>)"
                          R"(<nota delka="1" vyska="E"/><nota delka="1" vyska="F"/>)"
                          R"(<nota delka="1.5" vyska="D"/>)";

TEST_F(SongsTest, SyllablesAreTypedUnderTheNotesSavedAndReadBack) {
  open(kTune);
  window_->select(0);
  key(Qt::CTRL | Qt::Key_L);
  ASSERT_EQ(editor().note(), 0u);
  ASSERT_TRUE(editor().isVisible());
  EXPECT_EQ(QApplication::focusWidget(), &editor());

  // Letters that are note commands elsewhere are text here: "Pec" holds C and E.
  type("Pec");
  press(Qt::Key_Space);
  EXPECT_EQ(editor().note(), 1u);
  EXPECT_EQ(window_->selection(), 1u);
  type("spad");
  press('-');
  EXPECT_EQ(editor().note(), 2u);
  type("la");
  press(Qt::Key_Space);
  // The rest is skipped.
  EXPECT_EQ(editor().note(), 4u);
  type("ho");
  press('_');  // held over the next note
  EXPECT_EQ(editor().note(), 6u);
  // Back to the held note, and Shift+Space once more to "ho".
  press(Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ(editor().note(), 5u);
  EXPECT_EQ(editor().text().toStdString(), "_");
  press(Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ(editor().note(), 4u);
  press(Qt::Key_End);
  type("j");  // "hoj"
  press(Qt::Key_Return);
  EXPECT_FALSE(editor().note());
  EXPECT_FALSE(editor().isVisible());
  EXPECT_EQ(syllables(), (Texts{"Pec", "spad-", "la", "", "hoj", "_", ""}));
  // The score's pitches are untouched: no letter went to the note commands.
  EXPECT_EQ(window_->score().elements.size(), 7u);
  EXPECT_EQ(window_->score().elements[0].vyska,
            nacti_text(testing::score_xml(kTune)).score.elements[0].vyska);

  // One undo step a finished syllable: "Pec", "spad-", "la", "ho", "_", "hoj".
  EXPECT_EQ(window_->undo_stack().count(), 6);
  key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(syllables()[4], "ho");
  key(Qt::CTRL | Qt::Key_Y);

  dialogs_.messages.clear();
  key(Qt::CTRL | Qt::Key_S);
  const ReadResult back = nacti(file_.string());
  ASSERT_FALSE(back.error);
  EXPECT_EQ(back.score, window_->score());
  EXPECT_FALSE(window_->has_unsaved_changes());
}

TEST_F(SongsTest, EscDropsWhatWasTypedOnTheNoteAndKeepsTheRest) {
  open(kTune);
  window_->select(0);
  key(Qt::CTRL | Qt::Key_L);
  type("Pec");
  press(Qt::Key_Space);
  type("xyz");
  press(Qt::Key_Escape);
  EXPECT_FALSE(editor().note());
  EXPECT_EQ(syllables()[0], "Pec");
  EXPECT_EQ(syllables()[1], "");
  EXPECT_EQ(window_->undo_stack().count(), 1);
  // A rest selected starts on the note after it; Space on the last note finishes it and ends.
  window_->select(3);
  key(Qt::CTRL | Qt::Key_L);
  EXPECT_EQ(editor().note(), 4u);
  press(Qt::Key_Space);
  press(Qt::Key_Space);
  EXPECT_EQ(editor().note(), 6u);
  type("vi");
  press(Qt::Key_Space);
  EXPECT_FALSE(editor().note());
  EXPECT_EQ(syllables()[6], "vi");  // finished on the last note, then the typing ends
}

TEST_F(SongsTest, TheEditorFollowsItsNoteAlongALongScore) {
  open(quarters(80));
  window_->select(0);
  key(Qt::CTRL | Qt::Key_L);
  for (int i = 0; i < 40; ++i) {
    type("la");
    press(Qt::Key_Space);
  }
  ASSERT_EQ(editor().note(), 40u);
  // The note is in view and the editor stands under it.
  const auto spans = window_->element_spans(40);
  ASSERT_FALSE(spans.empty());
  const int offset = window_->scroll()->value();
  EXPECT_GT(offset, 0);
  const double left = spans.front().first / kRasterTwipsPerPx - offset;
  const double right = spans.front().second / kRasterTwipsPerPx - offset;
  EXPECT_GE(left, 0);
  EXPECT_LE(right, window_->picruvy()->width());
  const QRect box = editor().geometry();
  EXPECT_LT(box.left(), right);
  EXPECT_GT(box.right(), left);
  EXPECT_GT(box.top(), 60);  // under the staff
  EXPECT_LT(box.bottom(), window_->picruvy()->height());
  press(Qt::Key_Escape);
  // A click elsewhere ends the typing and keeps what it chose.
  window_->select(2);
  key(Qt::CTRL | Qt::Key_L);
  type("lo");
  window_->select(5);
  EXPECT_FALSE(editor().note());
  EXPECT_EQ(window_->selection(), 5u);
  EXPECT_EQ(syllables()[2], "lo");
}

// A syllable still being typed is part of the score for Uložit and for the question on closing:
// neither loses it.
TEST_F(SongsTest, ASyllableBeingTypedIsSavedAndAskedAbout) {
  open(kTune);
  window_->select(0);
  key(Qt::CTRL | Qt::Key_L);
  type("Pec");
  press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(editor().note());
  ASSERT_FALSE(dialogs_.messages.empty());
  EXPECT_NE(dialogs_.messages.front().find("slabika=\"Pec\""), std::string::npos);
  EXPECT_EQ(nacti(file_.string()).score.elements[0].text.slabika(), "Pec");
  EXPECT_FALSE(window_->has_unsaved_changes());

  window_->select(1);
  key(Qt::CTRL | Qt::Key_L);
  type("nam");
  dialogs_.save_choices = {SaveChoice::Cancel};
  EXPECT_FALSE(window_->close());
  EXPECT_EQ(dialogs_.questions, Texts{kSaveQuestion});
  EXPECT_EQ(syllables()[1], "nam");

  // An edit of the whole score keeps it too.
  window_->select(2);
  key(Qt::CTRL | Qt::Key_L);
  type("la");
  dialogs_.inputs = {"+2"};
  window_->transpozice_Click();
  EXPECT_EQ(syllables()[2], "la");
  EXPECT_EQ(window_->score().elements[2].vyska, 10);  // G two codes up
}

TEST_F(SongsTest, AVerseIsLaidFromTheSelectedNoteAsOneStep) {
  open(kTune);
  window_->select(1);
  dialogs_.inputs = {"spad-la,\nhoj hej"};
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  ASSERT_EQ(dialogs_.calls, Texts{"lines"});
  EXPECT_EQ(dialogs_.prompts, Texts{kVersePrompt});
  EXPECT_EQ(syllables(), (Texts{"", "spad-", "la,", "", "hoj", "hej", ""}));
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(window_->undo_stack().count(), 1);
  ASSERT_NE(command("Zpět: Text písně"), nullptr);

  // Without a selection from the first note; what does not fit is counted.
  struct Case {
    const char* verse;
    const char* message;
  };
  for (const Case& c : {
           Case{"a b c d e f g",
                "Na noty se nevešla 1 slabika textu: za poslední notou už "
                "nezbylo místo"},
           Case{"a b c d e f g h i",
                "Na noty se nevešly 3 slabiky textu: za poslední notou už "
                "nezbylo místo"},
           Case{"a b c d e f g h i j k",
                "Na noty se nevešlo 5 slabik textu: za poslední notou "
                "už nezbylo místo"},
       }) {
    window_->select(std::nullopt);
    dialogs_.messages.clear();
    dialogs_.inputs = {c.verse};
    command("Text písně…")->trigger();
    EXPECT_EQ(dialogs_.messages, Texts{c.message}) << c.verse;
    EXPECT_EQ(syllables(), (Texts{"a", "b", "c", "", "d", "e", "f"})) << c.verse;
  }
  // Zrušit changes nothing.
  const int steps = window_->undo_stack().count();
  dialogs_.inputs = {std::nullopt};
  command("Text písně…")->trigger();
  EXPECT_EQ(window_->undo_stack().count(), steps);
}

// Text písně… shows the words there are from the selected note on, so that a verse is mended
// rather than typed again; a shortened verse leaves none of the old syllables after it.
TEST_F(SongsTest, TheVerseBoxHoldsTheWordsThereAre) {
  open(kTune);
  dialogs_.inputs = {"Pec nám spad-la, _ hoj hej"};
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  EXPECT_EQ(syllables(), (Texts{"Pec", "nám", "spad-", "", "la,", "_", "hoj"}));
  dialogs_.messages.clear();

  // From the second note to the end; then from the first, shortened.
  window_->select(1);
  dialogs_.inputs = {std::nullopt, "Pec spad-la"};
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  window_->select(0);
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  EXPECT_EQ(dialogs_.texts_shown, (Texts{"", "nám spad-la, _ hoj", "Pec nám spad-la, _ hoj"}));
  EXPECT_EQ(syllables(), (Texts{"Pec", "spad-", "la", "", "", "", ""}));
  EXPECT_EQ(window_->undo_stack().count(), 2);
  // Emptied, the box clears the verse; undo brings it back.
  window_->select(0);
  dialogs_.inputs = {""};
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  EXPECT_EQ(syllables(), (Texts{"", "", "", "", "", "", ""}));
  key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(syllables(), (Texts{"Pec", "spad-", "la", "", "", "", ""}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(SongsTest, AChordIsSetClearedAndRefusedNamingTheText) {
  open(kTune);
  window_->select(3);  // a rest holds a chord too
  dialogs_.inputs = {"Ami", "Hmaj9", "Hmaj7", "", "Xyz", std::nullopt, std::nullopt};
  key(Qt::CTRL | Qt::Key_K);
  EXPECT_EQ(dialogs_.prompts, Texts{kChordPrompt});
  EXPECT_EQ(window_->score().elements[3].text.akord(), "Ami");
  ASSERT_NE(command("Zpět: Akord Ami"), nullptr);
  // The field holds the chord there is; a chord the table does not hold is refused, and the
  // box comes back holding what was typed, to be mended.
  command("Akord…")->trigger();
  EXPECT_EQ(dialogs_.texts_shown, (Texts{"", "Ami", "Hmaj9"}));
  EXPECT_EQ(dialogs_.messages, Texts{bad_chord_message("Hmaj9")});
  EXPECT_NE(dialogs_.messages[0].find("Hmaj9"), std::string::npos);
  EXPECT_EQ(window_->score().elements[3].text.akord(), "Hmaj7");
  EXPECT_EQ(window_->undo_stack().count(), 2);
  ASSERT_NE(command("Zpět: Akord Hmaj7"), nullptr);
  // Empty clears; Zrušit keeps, also after a refusal.
  command("Akord…")->trigger();
  EXPECT_EQ(window_->score().elements[3].text.akord(), "");
  ASSERT_NE(command("Zpět: Smazání akordu"), nullptr);
  command("Akord…")->trigger();
  EXPECT_EQ(dialogs_.texts_shown.back(), "Xyz");
  command("Akord…")->trigger();
  EXPECT_EQ(window_->score().elements[3].text.akord(), "");
  EXPECT_EQ(window_->undo_stack().count(), 3);
  EXPECT_TRUE(dialogs_.inputs.empty());
  // Without a selection there is nothing to set.
  window_->select(std::nullopt);
  EXPECT_FALSE(command("Akord…")->isEnabled());
}

TEST_F(SongsTest, SemitonesMoveTheChordsAndCodeStepsLeaveThem) {
  open(R"(<nota delka="1" vyska="C" akord="C"/><nota delka="1" vyska="E" akord="Ami/E"/>)"
       R"(<nota delka="2" vyska="G" akord="G7"/>)");
  dialogs_.inputs = {"+2"};
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_T);
  std::vector<std::string> chords;
  for (const Element& e : window_->score().elements) chords.emplace_back(e.text.akord());
  EXPECT_EQ(chords, (Texts{"D", "Hmi/Fis", "A7"}));
  dialogs_.inputs = {"+2"};
  key(Qt::CTRL | Qt::Key_T);  // two pitch codes: one staff step
  chords.clear();
  for (const Element& e : window_->score().elements) chords.emplace_back(e.text.akord());
  EXPECT_EQ(chords, (Texts{"D", "Hmi/Fis", "A7"}));
  EXPECT_EQ(window_->score().elements[0].vyska, 4);  // D + one step: E
}

TEST_F(SongsTest, TheKeyDialogIsOnCtrlShiftKAndTheSongCommandsAreListed) {
  open(kTune);
  key(QKeyCombination(Qt::Key_F1));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  const std::string& help = dialogs_.messages[0];
  for (const char* line :
       {"  Ctrl+Shift+K          Tónina\n", "\nText a akordy:\n",
        "  Ctrl+L                Text pod notou\n", "  Ctrl+Shift+L          Text písně\n",
        "  Ctrl+K                Akord\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line << help;
}

}  // namespace
}  // namespace ruvy
