#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "render/pages.h"
#include "render/recording_canvas.h"
#include "score/reader.h"
#include "tests/ui/window_fixture.h"
#include "ui/file_names.h"
#include "ui/qt_dialogs.h"

namespace ruvy {
namespace {

using Texts = std::vector<std::string>;
using Codes = std::vector<int>;

class NewScoreTest : public testing::WindowTest {
 protected:
  // The window as a start with no score and a cancelled open dialog leaves it.
  void start_from_nothing() {
    window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
    dialogs_.open_paths = {""};
    ASSERT_TRUE(window_->start_up(std::nullopt));
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  Codes codes() const {
    Codes out;
    for (const Element& e : window_->score().elements) out.push_back(e.is_note ? e.vyska : -1);
    return out;
  }
  std::vector<float> lengths() const {
    std::vector<float> out;
    for (const Element& e : window_->score().elements) out.push_back(e.delka);
    return out;
  }
};

TEST_F(NewScoreTest, ACancelledOpenDialogAtStartStartsANewScore) {
  start_from_nothing();
  EXPECT_EQ(dialogs_.calls, Texts{"open"});  // no failure message
  EXPECT_EQ(window_->windowTitle().toStdString(), "Ruvy");
  EXPECT_TRUE(window_->path().empty());
  EXPECT_EQ(window_->score().takt, 4);
  EXPECT_EQ(window_->score().jednotka, 4);
  EXPECT_EQ(lengths(), std::vector<float>{8});  // one bar's rest, drawn
  EXPECT_EQ(codes(), Codes{-1});
  EXPECT_EQ(window_->cut().pieces.size(), 1u);
  EXPECT_FALSE(window_->has_unsaved_changes());
}

TEST_F(NewScoreTest, CtrlNAsksAboutChangesThenTheDialogThenStartsInTheChosenSignature) {
  open(R"(<nota delka="1" vyska="C"/><nota delka="1" vyska="E"/>)");
  key(QKeyCombination(Qt::Key_G));  // a change not saved
  dialogs_.save_choices = {SaveChoice::Discard};
  dialogs_.new_score_choices = {NewScoreChoice{{6, 8}, -1, "", ""}};
  key(Qt::CTRL | Qt::Key_N);
  EXPECT_EQ(dialogs_.calls, (Texts{"ask", "new"}));
  EXPECT_EQ(window_->windowTitle().toStdString(), "Ruvy");
  EXPECT_EQ(window_->score().takt, 6);
  EXPECT_EQ(window_->score().jednotka, 8);
  EXPECT_EQ(window_->score().tonina, -1);
  EXPECT_EQ(lengths(), std::vector<float>{6});
  EXPECT_FALSE(window_->has_unsaved_changes());
  EXPECT_EQ(window_->undo_stack().count(), 0);
}

TEST_F(NewScoreTest, CancellingEitherQuestionKeepsTheScore) {
  open(R"(<nota delka="1" vyska="C"/>)");
  key(QKeyCombination(Qt::Key_G));
  const Score before = window_->score();
  dialogs_.save_choices = {SaveChoice::Cancel};
  key(Qt::CTRL | Qt::Key_N);
  EXPECT_EQ(dialogs_.calls, Texts{"ask"});
  dialogs_.save_choices = {SaveChoice::Discard};
  dialogs_.new_score_choices = {std::nullopt};
  key(Qt::CTRL | Qt::Key_N);
  EXPECT_EQ(window_->score(), before);
  EXPECT_EQ(window_->path(), file_.string());
  EXPECT_TRUE(window_->has_unsaved_changes());
}

// Typing a tune from nothing: the first note takes the rest's place, each letter appends and
// selects, a length key chooses the length of what follows, Ctrl puts a note before.
TEST_F(NewScoreTest, TypingAMelodyFromNothingThenSavingAsksForANameAndReadsBack) {
  start_from_nothing();
  key(QKeyCombination(Qt::Key_G));
  EXPECT_EQ(codes(), Codes{8});
  EXPECT_EQ(window_->selection(), 0u);
  key(QKeyCombination(Qt::Key_E));
  key(QKeyCombination(Qt::Key_E));
  EXPECT_EQ(codes(), (Codes{8, 4, 4}));
  EXPECT_EQ(window_->selection(), 2u);
  key(QKeyCombination(Qt::Key_Escape));
  key(QKeyCombination(Qt::Key_4));  // nothing selected: chooses the length only
  EXPECT_EQ(codes(), (Codes{8, 4, 4}));
  key(QKeyCombination(Qt::Key_F));  // appended at the end, a half
  EXPECT_EQ(codes(), (Codes{8, 4, 4, 6}));
  EXPECT_EQ(lengths(), (std::vector<float>{2, 2, 2, 4}));
  EXPECT_EQ(window_->selection(), 3u);
  key(QKeyCombination(Qt::Key_2));  // the selected note a quarter again, and what follows
  window_->select(0);
  key(Qt::CTRL | Qt::Key_D);  // before the first note
  EXPECT_EQ(codes(), (Codes{2, 8, 4, 4, 6}));
  EXPECT_EQ(window_->selection(), 0u);
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_C);  // the octave above, before again
  EXPECT_EQ(codes(), (Codes{14, 2, 8, 4, 4, 6}));
  key(Qt::SHIFT | Qt::Key_Insert);  // a copy before the selected note
  EXPECT_EQ(codes(), (Codes{14, 14, 2, 8, 4, 4, 6}));
  EXPECT_EQ(window_->selection(), 0u);
  EXPECT_EQ(window_->windowTitle().toStdString(), "Ruvy");

  // Uložit shows the text, then asks for a name as Ulož jako does.
  const std::string typed = (root_ / "skakal-pes").string();
  dialogs_.save_paths = {typed};
  key(Qt::CTRL | Qt::Key_S);
  EXPECT_EQ(dialogs_.calls, (Texts{"open", "message", "save"}));
  EXPECT_EQ(dialogs_.requests.back().suffix, "xml");
  const std::string saved = typed + ".xml";
  EXPECT_EQ(window_->path(), saved);
  EXPECT_EQ(window_->windowTitle().toStdString(), saved);
  EXPECT_FALSE(window_->has_unsaved_changes());
  const ReadResult back = nacti(saved);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.score.elements, window_->score().elements);

  // The next Uložit writes the file without asking.
  key(QKeyCombination(Qt::Key_A));
  key(Qt::CTRL | Qt::Key_S);
  EXPECT_EQ(dialogs_.calls.back(), "message");
  EXPECT_EQ(nacti(saved).score.elements.size(), 8u);
}

TEST_F(NewScoreTest, ARestTypedFirstAndUndoKeepTheBarsRestInPlay) {
  start_from_nothing();
  key(QKeyCombination(Qt::Key_R));  // a rest does not replace the bar's rest
  EXPECT_EQ(lengths(), (std::vector<float>{8, 2}));
  key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(lengths(), std::vector<float>{8});
  key(QKeyCombination(Qt::Key_C));  // after undo the bar's rest is there to type over again
  EXPECT_EQ(codes(), Codes{0});
  key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(codes(), Codes{-1});
}

TEST_F(NewScoreTest, ClosingAnUnsavedNewScoreAsksAndSavingItAsksForAName) {
  start_from_nothing();
  key(QKeyCombination(Qt::Key_C));
  dialogs_.save_choices = {SaveChoice::Save};
  dialogs_.save_paths = {""};  // the name cancelled: the window stays
  EXPECT_FALSE(window_->close());
  EXPECT_EQ(dialogs_.calls, (Texts{"open", "ask", "save"}));
  dialogs_.save_choices = {SaveChoice::Save};
  dialogs_.save_paths = {(root_ / "a.xml").string()};
  EXPECT_TRUE(window_->close());
  EXPECT_TRUE(nacti((root_ / "a.xml").string()).ok());
}

// The dialog a person sees: the lists, their defaults, and what they give.
TEST_F(NewScoreTest, TheQtDialogOffersSignaturesAndKeys) {
  testing::ensure_app();
  auto box = make_new_score_dialog(nullptr);
  EXPECT_EQ(box->windowTitle().toStdString(), "Nová skladba");
  auto* time = box->findChild<QComboBox*>("takt");
  auto* key = box->findChild<QComboBox*>("tonina");
  ASSERT_NE(time, nullptr);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(time->currentText().toStdString(), "4/4");
  EXPECT_EQ(key->count(), 15);
  EXPECT_EQ(key->currentText().toStdString(), "C dur (bez předznamenání)");
  EXPECT_EQ(new_score_choice(*box), NewScoreChoice{});
  time->setCurrentIndex(time->findText("6/8"));
  key->setCurrentIndex(key->findText("F dur (1 ♭)"));
  EXPECT_EQ((new_score_choice(*box)), (NewScoreChoice{{6, 8}, -1, "", ""}));
  key->setCurrentIndex(key->findText("H dur (5 ♯)"));
  time->setCurrentIndex(time->findText("2/2"));
  EXPECT_EQ((new_score_choice(*box)), (NewScoreChoice{{2, 2}, 5, "", ""}));
  // The title and the author are typed first, each kept as one line.
  auto* title = box->findChild<QLineEdit*>("nazev");
  auto* author = box->findChild<QLineEdit*>("autor");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(author, nullptr);
  EXPECT_TRUE(title->text().isEmpty());
  EXPECT_TRUE(author->text().isEmpty());
  title->setText(QString::fromUtf8("  Skákal \t pes "));
  author->setText(QString::fromUtf8("lidová"));
  EXPECT_EQ((new_score_choice(*box)), (NewScoreChoice{{2, 2}, 5, "Skákal pes", "lidová"}));
}

// Filled from the keyboard: Tab goes down the form as it reads, then to the buttons.
TEST_F(NewScoreTest, TabGoesDownTheDialogsFieldsInTheOrderTheyRead) {
  testing::ensure_app();
  auto box = make_new_score_dialog(nullptr);
  box->show();
  box->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
  const std::vector<std::string> expected = {"nazev", "autor", "takt", "tonina", "OK", "Zrušit"};
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    const auto* button = qobject_cast<QAbstractButton*>(focused);
    seen.push_back(button ? button->text().toStdString() : focused->objectName().toStdString());
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  EXPECT_EQ(seen, expected);
  // Home in the time signature's list is its first entry.
  auto* time = box->findChild<QComboBox*>("takt");
  ASSERT_NE(time, nullptr);
  time->setFocus();
  QTest::keyClick(time, Qt::Key_Home);
  EXPECT_EQ(new_score_choice(*box).time, (TimeSignature{2, 4}));
}

TEST(TitleFileName, IsTheTitleWithoutSlashes) {
  EXPECT_EQ(title_file_name("Skákal pes", ".xml"), "Skákal pes.xml");
  EXPECT_EQ(title_file_name("Tam/zpátky", ".pdf"), "Tam-zpátky.pdf");
  EXPECT_EQ(title_file_name("", ".xml"), "");
}

TEST_F(NewScoreTest, TheTitleAndTheAuthorGoIntoTheScoreAndOntoItsPagesAtOnce) {
  start_from_nothing();
  dialogs_.new_score_choices = {NewScoreChoice{{2, 4}, 0, "Skákal pes", "lidová"}};
  key(Qt::CTRL | Qt::Key_N);
  EXPECT_EQ(window_->score().nazev, "Skákal pes");
  EXPECT_EQ(window_->score().autor, "lidová");
  EXPECT_EQ(window_->score().takt, 2);
  EXPECT_EQ(window_->windowTitle().toStdString(), "Ruvy");  // until it is saved
  // The pages of the score as it stands, before a note is typed, carry both.
  RecordingCanvas canvas(RecordingCanvas::Images::skip);
  ASSERT_EQ(draw_pages(canvas, window_->score(), PageSetup{}, app_dir_.string()), 1);
  std::vector<std::string> texts;
  for (const DrawCall& call : canvas.drawn())
    if (const auto* t = std::get_if<rec::Text>(&call)) texts.push_back(t->text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Skákal pes"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "lidová"), texts.end());
  // Without a file yet, the export and the save offer the title as the file's name.
  window_->set_export_formats(
      {{"Stránky PDF (*.pdf)", ".pdf", [](const Score&, const std::string&, ByteSink&) {}}});
  dialogs_.export_answers.push_back({});  // cancelled
  key(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
  ASSERT_EQ(dialogs_.requests.size(), 2u);  // the open dialog at start, the export
  EXPECT_EQ(dialogs_.requests.back().name, "Skákal pes.pdf");
  // Saved, the file holds them.
  dialogs_.save_paths = {(root_ / "skakal-pes.xml").string()};
  key(Qt::CTRL | Qt::Key_S);
  EXPECT_EQ(dialogs_.requests.back().name, "Skákal pes.xml");
  const ReadResult back = nacti((root_ / "skakal-pes.xml").string());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.score.nazev, "Skákal pes");
  EXPECT_EQ(back.score.autor, "lidová");
}

}  // namespace
}  // namespace ruvy
