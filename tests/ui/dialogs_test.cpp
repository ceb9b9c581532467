/*
 * Checks the program's modal boxes in two ways: a box is built by its make_ function and inspected
 * directly, or a QtDialogs call is made and answered from a callback. The callback goes to
 * when_shown before the call, because the call blocks until the box it opened is closed; the
 * callback receives that box and closes it. For typed text and for choices a cancelled box comes
 * back as nullopt, for a file as an empty path, and for the save question as a value of its own.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/ui_fixture.h"
#include "ui/qt_dialogs.h"

namespace ruvy {
namespace {

using testing::when_shown;

class QtDialogsTest : public ::testing::Test {
 protected:
  // Qt cannot construct a widget before an application object exists, so each test starts by
  // making sure of one.
  void SetUp() override { testing::ensure_app(); }
};

// `lines` counts the notes alone: the opening and closing tags add two more lines, so 3000 gives
// 3002 lines joined by 3001 CRLF pairs, with none after the last.
QString long_score(int lines) {
  QString text = QStringLiteral("<skladba takt=\"4/4\">\r\n");
  for (int i = 0; i < lines; ++i) text += QStringLiteral("  <nota delka=\"1\" vyska=\"G\"/>\r\n");
  return text + QStringLiteral("</skladba>");
}

TEST_F(QtDialogsTest, AShortMessageIsAPlainBoxWithOneOkButton) {
  // The second text carries tags and a CRLF, which puts the plain format and the line ending
  // conversion checked below to the test; the first has neither.
  for (const char* text : {"Neplatná délka taktu", "<skladba takt=\"4/4\">\r\n</skladba>"}) {
    auto box = make_message_box(QString::fromUtf8(text), nullptr);
    // The box is handed over as a more general type, so the successful cast is what shows that the
    // short form was chosen.
    auto* message = qobject_cast<QMessageBox*>(box.get());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->windowTitle(), "Ruvy");
    EXPECT_EQ(message->textFormat(), Qt::PlainText);  // markup is shown as typed
    EXPECT_EQ(message->text(), QString::fromUtf8(text).replace("\r\n", "\n"));
    ASSERT_EQ(message->buttons().size(), 1);
    EXPECT_EQ(message->standardButton(message->buttons()[0]), QMessageBox::Ok);
  }
}

TEST_F(QtDialogsTest, ALongMessageScrollsAndKeepsItsOkButtonOnTheScreen) {
  const QString text = long_score(3000);
  // Ties the text to the length limit: if the limit ever grows past it, the test stops here
  // instead of looking for a text area in a plain message box.
  ASSERT_TRUE(is_long_message(text));
  auto box = make_message_box(text, nullptr);
  EXPECT_EQ(box->windowTitle(), "Ruvy");
  auto* area = box->findChild<QPlainTextEdit*>();
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->isReadOnly());
  // The replacement works in place, so it is done on a copy of the const text; the text area gives
  // its lines back separated by a bare LF.
  EXPECT_EQ(area->toPlainText(), QString(text).replace("\r\n", "\n"));

  // The search is recursive and so finds the button inside the button box; a second button
  // anywhere in the dialog would fail the count.
  const auto buttons = box->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(box->findChild<QDialogButtonBox*>()->standardButton(buttons[0]), QDialogButtonBox::Ok);

  // Sizes and the scroll range are settled once the box is shown and its pending layout events
  // have run, so the geometry checks have to come after both calls.
  box->show();
  QApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(box->frameGeometry().height(), screen.height());
  EXPECT_TRUE(buttons[0]->isVisible());
  // A widget's geometry is relative to its parent, here not the dialog itself. Shifting it by the
  // parent's origin within the box brings both rectangles into the same coordinates.
  EXPECT_TRUE(box->rect().contains(buttons[0]->geometry().translated(
      buttons[0]->parentWidget()->mapTo(box.get(), QPoint(0, 0)))));
  // A maximum above 0 means that the text is taller than the area, so it is scrolled and does not
  // stretch the box.
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
}

TEST_F(QtDialogsTest, MessageReturnsWhenDismissed) {
  QtDialogs dialogs;
  // Set from the callback, which runs while message() is blocking. Without the flag a box that
  // never appeared would skip the checks inside the callback unnoticed.
  bool shown = false;
  when_shown([&](QWidget* box) {
    shown = true;
    EXPECT_EQ(box->windowTitle(), "Ruvy");
    qobject_cast<QDialog*>(box)->accept();
  });
  dialogs.message("Nelze uložit soubor /x");
  EXPECT_TRUE(shown);
}

TEST_F(QtDialogsTest, TheInputBoxAsksWithAnEmptyFieldAndTellsCancelApart) {
  const QString prompt = QStringLiteral("Zadej novou délku taktu");
  auto box = make_input_box(prompt, nullptr);
  EXPECT_EQ(box->windowTitle(), "Ruvy");
  EXPECT_EQ(box->labelText(), prompt);
  EXPECT_EQ(box->textValue(), "");
  EXPECT_EQ(box->inputMode(), QInputDialog::TextInput);
  // A long prompt wraps: the box stays narrower than the window.
  const QString long_prompt = QString::fromUtf8(
      "Zadej číslo nástroje General MIDI od 1 do 128 (1 klavír, 7 cembalo, 20 varhany, 22 "
      "akordeon, 25 kytara, 41 housle, 43 violoncello, 57 trubka, 72 klarinet, 74 flétna), nyní 1");
  auto wide = make_input_box(long_prompt, nullptr);
  wide->show();
  EXPECT_LE(wide->width(), 617) << wide->width();
  // The prompt contains no line break, so a label taller than two text lines can only come from
  // wrapping.
  EXPECT_GT(wide->findChild<QLabel*>()->height(), 2 * wide->fontMetrics().height());

  QtDialogs dialogs;
  when_shown([](QWidget* modal) {
    auto* input = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->findChild<QLineEdit*>()->text(), "");
    auto* buttons = input->findChild<QDialogButtonBox*>();
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Zrušit"));
    input->setTextValue(QStringLiteral("+5"));
    input->accept();
  });
  EXPECT_EQ(dialogs.input("Zadej o kolik"), std::optional<std::string>("+5"));

  // A value is entered before the rejection, so nullopt shows that cancelling drops typed text and
  // not merely that the field was empty.
  when_shown([](QWidget* modal) {
    qobject_cast<QInputDialog*>(modal)->setTextValue(QStringLiteral("3"));
    qobject_cast<QInputDialog*>(modal)->reject();
  });
  EXPECT_EQ(dialogs.input("Zadej o kolik"), std::nullopt);

  // Accepting the untouched field yields an empty string, a real answer that a caller can tell
  // from nullopt.
  when_shown([](QWidget* modal) { qobject_cast<QInputDialog*>(modal)->accept(); });
  EXPECT_EQ(dialogs.input("Zadej o kolik"), std::optional<std::string>(""));
}

TEST_F(QtDialogsTest, TheTextBoxHoldsItsTextOnOneLineOrSeveral) {
  auto line = make_text_box(QStringLiteral("Akord"), QStringLiteral("Ami"), false, nullptr);
  EXPECT_EQ(line->windowTitle(), "Ruvy");
  // Both forms name their field "text" and differ in its class: QLineEdit for one line,
  // QPlainTextEdit for several.
  ASSERT_NE(line->findChild<QLineEdit*>(QStringLiteral("text")), nullptr);
  EXPECT_EQ(text_box_value(*line), "Ami");

  QtDialogs dialogs;
  // A verse keeps its line breaks; Ctrl+Enter is OK, Enter a new line.
  when_shown([](QWidget* modal) {
    auto* box = qobject_cast<QDialog*>(modal);
    auto* area = modal->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    // A failed check closes the box, so that the test goes on.
    if (box == nullptr || area == nullptr || !QTest::qWaitForWindowActive(modal)) {
      ADD_FAILURE() << "no active box with a text area";
      if (box != nullptr) box->reject();
      return;
    }
    EXPECT_EQ(area->toPlainText(), "");
    // Qt matches shortcuts against the active window, which is why typing waits for the activation
    // above.
    QTest::keyClicks(area, QStringLiteral("Pec spad-la"));
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("kdo"));
    QTest::keyClick(area, Qt::Key_Return, Qt::ControlModifier);
    // keyClick delivers the key before it returns, so the box must be closed by now. If it is not,
    // it has to be rejected here, or edit_text would go on blocking.
    if (box->isVisible()) {
      ADD_FAILURE() << "Ctrl+Enter left the box open";
      box->reject();
    }
  });
  // The plain Return contributes the line break between the two lines; the one with Ctrl closes
  // the box and adds nothing to the text.
  EXPECT_EQ(dialogs.edit_text("Text", "", true), std::optional<std::string>("Pec spad-la\nkdo"));

  when_shown([](QWidget* modal) {
    auto* field = modal->findChild<QLineEdit*>(QStringLiteral("text"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "G7");
    qobject_cast<QDialog*>(modal)->reject();
  });
  // Cancelling does not fall back to the initial "G7".
  EXPECT_EQ(dialogs.edit_text("Akord", "G7", false), std::nullopt);
}

TEST_F(QtDialogsTest, TheChoiceBoxOffersItsItemsTheFirstChosen) {
  auto box =
      make_choice_box(QStringLiteral("Kterou?"),
                      {QStringLiteral("Hoj (č. 1)"), QStringLiteral("Druhá (č. 2)")}, nullptr);
  EXPECT_EQ(box->windowTitle(), "Ruvy");
  EXPECT_EQ(choice_box_value(*box), 0);

  QtDialogs dialogs;
  // The arrow moves down the list, Enter takes the row.
  when_shown([](QWidget* modal) {
    auto* list = modal->findChild<QListWidget*>(QStringLiteral("volba"));
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (list == nullptr || dialog == nullptr || !QTest::qWaitForWindowActive(modal)) {
      ADD_FAILURE() << "no active box with a list";
      if (dialog != nullptr) dialog->reject();
      return;
    }
    EXPECT_EQ(list->count(), 3);
    // The list must have the focus without a click, or the arrow keys would go to another widget.
    EXPECT_TRUE(list->hasFocus());
    auto* buttons = modal->findChild<QDialogButtonBox*>();
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Zrušit"));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "Enter left the box open";
      dialog->reject();
    }
  });
  // The list starts on row 0, one Down moves it to row 1, and Return answers with that zero-based
  // index, the "b".
  EXPECT_EQ(dialogs.choose("Kterou?", {"a", "b", "c"}), std::optional<std::size_t>(1));

  when_shown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(dialogs.choose("Kterou?", {"a", "b"}), std::nullopt);
}

TEST_F(QtDialogsTest, TheSaveQuestionHasItsThreeCzechAnswers) {
  auto box = make_save_question(QString::fromUtf8("Uložit změny?"), nullptr);
  EXPECT_EQ(box->windowTitle(), "Ruvy");
  EXPECT_EQ(box->text(), QString::fromUtf8("Uložit změny?"));
  EXPECT_EQ(box->button(QMessageBox::Save)->text(), QString::fromUtf8("Uložit"));
  EXPECT_EQ(box->button(QMessageBox::Discard)->text(), QString::fromUtf8("Neukládat"));
  EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QString::fromUtf8("Zrušit"));

  QtDialogs dialogs;
  struct Answer {
    QMessageBox::StandardButton button;
    SaveChoice choice;
  };
  for (const Answer& a : {Answer{QMessageBox::Save, SaveChoice::Save},
                          Answer{QMessageBox::Discard, SaveChoice::Discard},
                          Answer{QMessageBox::Cancel, SaveChoice::Cancel}}) {
    when_shown([a](QWidget* modal) {
      auto* question = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(question, nullptr);
      // Clicking the real button takes the same path as a user's click, so the mapping from button
      // to SaveChoice is covered too.
      question->button(a.button)->click();
    });
    EXPECT_EQ(dialogs.ask_save("Uložit změny?"), a.choice);
  }
  // Closing the box is Zrušit.
  when_shown([](QWidget* modal) { modal->close(); });
  // No button is clicked here; QMessageBox then reports its escape button, which is Cancel when
  // the box has one.
  EXPECT_EQ(dialogs.ask_save("Uložit změny?"), SaveChoice::Cancel);
}

TEST_F(QtDialogsTest, TheFileDialogsOfferWhatTheRequestAsksFor) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FileRequest request;
  request.folder = dir.path().toStdString();
  request.name = "písnička.xml";
  request.filters = {"Skladby (*.xml)", "Všechny soubory (*)"};
  request.suffix = "xml";
  auto save = make_file_dialog(request, true, nullptr);
  EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(save->directory().absolutePath(), QDir(dir.path()).absolutePath());
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(save->nameFilters(),
            (QStringList{"Skladby (*.xml)", QString::fromUtf8("Všechny soubory (*)")}));
  EXPECT_EQ(save->selectedNameFilter(), "Skladby (*.xml)");
  EXPECT_EQ(save->defaultSuffix(), "xml");
  ASSERT_FALSE(save->selectedFiles().isEmpty());
  // selectedFiles() holds full paths, so the folder is stripped before the names are compared.
  EXPECT_EQ(QFileInfo(save->selectedFiles().front()).fileName(), QString::fromUtf8("písnička.xml"));

  auto open = make_file_dialog(FileRequest{}, false, nullptr);
  EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);

  // A cancelled dialog is an empty path.
  QtDialogs dialogs;
  when_shown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(dialogs.save_file(request), "");
}

}  // namespace
}  // namespace ruvy
