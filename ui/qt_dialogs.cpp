/*
 * Builds the program's Qt dialogs, runs them modally and turns what the user left in them into
 * plain C++ values. The make_ functions put a box together without showing it; the QtDialogs
 * methods show it with exec() and read the result while the box is still alive. Builders and
 * readers are joined by object names alone ("takt", "tonina", "nazev", "autor", "text", "volba"),
 * so a name changed on one side must change on the other. Each box is held by a unique_ptr and
 * owns its child widgets. Text crosses over as UTF-8, while file paths go through QFile's
 * encodeName and decodeName.
 */
#include "ui/qt_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "score/spelling.h"

namespace ruvy {

namespace {

// Limits for is_long_message, which tests them differently: 15 line breaks are already too many,
// while 1200 characters still fit and 1201 do not.
constexpr int kLongLines = 15;
constexpr int kLongChars = 1200;

// Score texts end their lines with CR LF; a text widget would show the CR.
QString for_display(const QString& text) {
  // The replacement works in place, so it is done on a copy. Only CR LF pairs change; a CR or LF
  // standing alone stays as it is.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

// The long-text branch of make_message_box. The widgets are raw pointers because the box is their
// parent and deletes them.
std::unique_ptr<QDialog> make_scrolling_box(const QString& text, QWidget* parent) {
  auto box = std::make_unique<QDialog>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setModal(true);

  auto* area = new QPlainTextEdit(box.get());
  area->setObjectName(QStringLiteral("text"));
  area->setReadOnly(true);
  // A line of the text stays one line on the screen and scrolls sideways; with the fixed-width
  // font, columns stay aligned.
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  area->setPlainText(for_display(text));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box.get());
  QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);

  auto* layout = new QVBoxLayout(box.get());
  // The stretch of 1 gives extra height to the text when the box is enlarged, and the button row
  // keeps its own.
  layout->addWidget(area, 1);
  layout->addWidget(buttons);
  box->resize(560, 380);
  // Without this the text area, made first, could take the keyboard; with OK focused a key press
  // closes the box.
  buttons->button(QDialogButtonBox::Ok)->setFocus();
  return box;
}

// The signatures a song most often starts in; Takt… sets any other afterwards.
constexpr TimeSignature kNewScoreTimes[] = {{2, 4}, {3, 4}, {4, 4},  {5, 4}, {6, 4}, {3, 8},
                                            {6, 8}, {9, 8}, {12, 8}, {2, 2}, {3, 2}};

}  // namespace

// The two lists keep their values as item data, so new_score_choice never has to parse the visible
// labels.
std::unique_ptr<QDialog> make_new_score_dialog(QWidget* parent) {
  auto box = std::make_unique<QDialog>(parent);
  box->setWindowTitle(QString::fromUtf8("Nová skladba"));
  box->setModal(true);
  auto* time = new QComboBox(box.get());
  time->setObjectName(QStringLiteral("takt"));
  for (const TimeSignature& t : kNewScoreTimes) {
    // Both numbers are packed into one integer, beats * 100 + unit: 6/8 is stored as 608 and 12/8
    // as 1208. The unit must stay below 100 for new_score_choice to split them again.
    time->addItem(QStringLiteral("%1/%2").arg(t.beats).arg(t.unit),
                  QVariant::fromValue(t.beats * 100 + t.unit));
    // The row just added is the last one, hence count() - 1. The preselected signature is whatever
    // a default TimeSignature holds, so it has to be present in kNewScoreTimes to be found here.
    if (t == TimeSignature{}) time->setCurrentIndex(time->count() - 1);
  }
  auto* key = new QComboBox(box.get());
  key->setObjectName(QStringLiteral("tonina"));
  // Rows run from the most flats to the most sharps, and the signed count is the item's data. A
  // fifths of -3 is labelled with 3 ♭, 2 with 2 ♯, and 0 gets words instead of a number.
  for (int fifths = kMinFifths; fifths <= kMaxFifths; ++fifths) {
    // The length is passed along with the pointer, so the name need not end in a zero byte.
    const QString name =
        QString::fromUtf8(key_name(fifths).data(), static_cast<qsizetype>(key_name(fifths).size()));
    const QString signs = fifths == 0  ? QString::fromUtf8("bez předznamenání")
                          : fifths > 0 ? QString::fromUtf8("%1 ♯").arg(fifths)
                                       : QString::fromUtf8("%1 ♭").arg(-fifths);
    key->addItem(QString::fromUtf8("%1 dur (%2)").arg(name, signs), fifths);
    if (fifths == 0) key->setCurrentIndex(key->count() - 1);
  }
  auto* title = new QLineEdit(box.get());
  title->setObjectName(QStringLiteral("nazev"));
  auto* author = new QLineEdit(box.get());
  author->setObjectName(QStringLiteral("autor"));
  author->setPlaceholderText(QString::fromUtf8("například lidová"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box.get());
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Zrušit"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, box.get(), &QDialog::reject);
  auto* form = new QFormLayout(box.get());
  form->addRow(QString::fromUtf8("&Název:"), title);
  form->addRow(QString::fromUtf8("&Autor:"), author);
  form->addRow(QString::fromUtf8("&Takt:"), time);
  form->addRow(QString::fromUtf8("&Předznamenání:"), key);
  form->addRow(buttons);
  // Tab goes down the form as it reads, not in the order the fields were made.
  QWidget* const order[] = {title,
                            author,
                            time,
                            key,
                            buttons->button(QDialogButtonBox::Ok),
                            buttons->button(QDialogButtonBox::Cancel)};
  // setTabOrder links one pair at a time, so the loop starts at 1 and joins each widget to the one
  // before it: title to author, author to time, and so on to Cancel.
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  title->setFocus();
  return box;
}

// Looks the fields up by object name. A list that is missing or has no row chosen leaves that
// member of the choice at its default.
NewScoreChoice new_score_choice(const QDialog& dialog) {
  NewScoreChoice choice;
  if (const auto* time = dialog.findChild<QComboBox*>(QStringLiteral("takt"));
      time != nullptr && time->currentIndex() >= 0) {
    const int code = time->currentData().toInt();
    // Undoes the packing of make_new_score_dialog: 1208 / 100 is 12 and 1208 % 100 is 8, giving
    // 12/8.
    choice.time = {static_cast<std::int16_t>(code / 100), static_cast<std::int8_t>(code % 100)};
  }
  if (const auto* key = dialog.findChild<QComboBox*>(QStringLiteral("tonina"));
      key != nullptr && key->currentIndex() >= 0)
    choice.tonina = static_cast<std::int8_t>(key->currentData().toInt());
  // One line each, without the blanks around it.
  const auto line = [&](const char* name) {
    const auto* field = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    // simplified() also shrinks runs of blanks inside the text to one space, so "  Ach   synku "
    // becomes "Ach synku". A missing field gives an empty string.
    return field ? field->text().simplified().toStdString() : std::string();
  };
  choice.nazev = line("nazev");
  choice.autor = line("autor");
  return choice;
}

// Counts line breaks, not lines: 15 breaks are 16 lines, or 15 when the last one ends with a
// break. The text is measured as given, so the CR of a CR LF counts as a character.
bool is_long_message(const QString& text) {
  return text.count(QLatin1Char('\n')) >= kLongLines || text.size() > kLongChars;
}

std::unique_ptr<QDialog> make_message_box(const QString& text, QWidget* parent) {
  // The text goes on unconverted, since make_scrolling_box calls for_display itself.
  if (is_long_message(text)) return make_scrolling_box(text, parent);
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setIcon(QMessageBox::NoIcon);
  box->setTextFormat(Qt::PlainText);  // a score text is not markup to render
  box->setText(for_display(text));
  box->setStandardButtons(QMessageBox::Ok);
  return box;
}

std::unique_ptr<QFileDialog> make_file_dialog(const FileRequest& request, bool save,
                                              QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  // export_file reaches into the dialog for its name field, which works only with Qt's own widget
  // dialog, not with the desktop's.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile accepts a name that does not exist yet, as saving needs; ExistingFile accepts only a
  // single file that is there.
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Folder and name are file system bytes and are decoded as such, unlike the filters and the
  // suffix, which are UTF-8. Empty fields of the request are skipped, leaving Qt's defaults.
  if (!request.folder.empty()) dialog->setDirectory(QFile::decodeName(request.folder.c_str()));
  QStringList filters;
  for (const std::string& filter : request.filters) filters << QString::fromStdString(filter);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  if (!request.suffix.empty()) dialog->setDefaultSuffix(QString::fromStdString(request.suffix));
  if (!request.name.empty()) dialog->selectFile(QFile::decodeName(request.name.c_str()));
  return dialog;
}

std::unique_ptr<QMessageBox> make_save_question(const QString& question, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setIcon(QMessageBox::Question);
  box->setTextFormat(Qt::PlainText);
  box->setText(question);
  // The buttons are relabelled below but remain the standard ones, so ask_save can still find them
  // by their standard identifiers.
  box->setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  // Czech even where Qt's own translations are not installed.
  box->button(QMessageBox::Save)->setText(QString::fromUtf8("Uložit"));
  box->button(QMessageBox::Discard)->setText(QString::fromUtf8("Neukládat"));
  box->button(QMessageBox::Cancel)->setText(QString::fromUtf8("Zrušit"));
  box->setDefaultButton(QMessageBox::Save);
  // Escape and closing the window count as Cancel, so neither can discard the changes.
  box->setEscapeButton(QMessageBox::Cancel);
  return box;
}

std::unique_ptr<QInputDialog> make_input_box(const QString& prompt, QWidget* parent) {
  auto box = std::make_unique<QInputDialog>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setInputMode(QInputDialog::TextInput);
  // Must come before the search for the label: QInputDialog creates its label only when it is
  // needed, and without one there would be nothing to set wrapping on.
  box->setLabelText(prompt);
  // A long prompt (the instruments, the keys) wraps instead of making the box wider than the
  // screen.
  if (auto* label = box->findChild<QLabel*>()) label->setWordWrap(true);
  box->setTextValue(QString());
  // Czech even where Qt's own translations are not installed.
  box->setOkButtonText(QStringLiteral("OK"));
  box->setCancelButtonText(QString::fromUtf8("Zrušit"));
  return box;
}

// The two kinds of field share the object name "text"; text_box_value tells them apart by widget
// type.
std::unique_ptr<QDialog> make_text_box(const QString& prompt, const QString& text, bool lines,
                                       QWidget* parent) {
  auto box = std::make_unique<QDialog>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setModal(true);
  auto* label = new QLabel(prompt, box.get());
  label->setWordWrap(true);
  QWidget* field = nullptr;
  if (lines) {
    auto* area = new QPlainTextEdit(box.get());
    area->setPlainText(text);
    // Otherwise Tab would put a tab character into the text and the keyboard could not leave the
    // field that way.
    area->setTabChangesFocus(true);
    field = area;
  } else {
    auto* line = new QLineEdit(text, box.get());
    // The old text is selected, so typing replaces it at once.
    line->selectAll();
    field = line;
  }
  field->setObjectName(QStringLiteral("text"));
  label->setBuddy(field);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box.get());
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Zrušit"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, box.get(), &QDialog::reject);
  auto* layout = new QVBoxLayout(box.get());
  layout->addWidget(label);
  layout->addWidget(field, 1);
  layout->addWidget(buttons);
  if (lines) {
    box->resize(520, 320);
    // Enter starts a new line of the verse; Ctrl+Enter is OK.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
      // Qt has separate codes for the main Return key and the Enter of the keypad, so each gets a
      // shortcut of its own.
      auto* ok = new QShortcut(QKeySequence(Qt::CTRL | key), box.get());
      QObject::connect(ok, &QShortcut::activated, box.get(), &QDialog::accept);
    }
  }
  field->setFocus();
  return box;
}

std::unique_ptr<QDialog> make_choice_box(const QString& prompt, const QStringList& items,
                                         QWidget* parent) {
  auto box = std::make_unique<QDialog>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setModal(true);
  auto* label = new QLabel(prompt, box.get());
  label->setWordWrap(true);
  auto* list = new QListWidget(box.get());
  list->setObjectName(QStringLiteral("volba"));
  list->addItems(items);
  // With no items this selects nothing: the current row stays -1, and choose then reports no
  // choice even after OK.
  list->setCurrentRow(0);
  label->setBuddy(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box.get());
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Zrušit"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, box.get(), &QDialog::reject);
  // A double click or Enter on a row chooses it.
  QObject::connect(list, &QListWidget::itemActivated, box.get(), &QDialog::accept);
  auto* layout = new QVBoxLayout(box.get());
  layout->addWidget(label);
  layout->addWidget(list, 1);
  layout->addWidget(buttons);
  box->resize(420, 320);
  list->setFocus();
  return box;
}

int choice_box_value(const QDialog& box) {
  const auto* list = box.findChild<QListWidget*>(QStringLiteral("volba"));
  return list ? list->currentRow() : -1;
}

QString text_box_value(const QDialog& box) {
  // Only one of the two field types exists in a box from make_text_box, so the first match is the
  // field. A box with neither gives an empty string.
  if (const auto* area = box.findChild<QPlainTextEdit*>(QStringLiteral("text")))
    return area->toPlainText();
  if (const auto* line = box.findChild<QLineEdit*>(QStringLiteral("text"))) return line->text();
  return {};
}

// parent_ is a QPointer and turns null when the window is destroyed, so a window that is gone is
// treated like one not yet shown.
QWidget* QtDialogs::owner() const {
  // Before the window is shown the dialogs stand alone, centred where the system puts them.
  return parent_ && parent_->isVisible() ? parent_.data() : nullptr;
}

void QtDialogs::message(const std::string& text) {
  make_message_box(QString::fromStdString(text), owner())->exec();
}

std::optional<std::string> QtDialogs::input(const std::string& prompt) {
  auto box = make_input_box(QString::fromStdString(prompt), owner());
  // Cancel gives nullopt, while OK on an empty field gives an empty string; callers can tell the
  // two apart.
  if (box->exec() != QDialog::Accepted) return std::nullopt;
  return box->textValue().toStdString();
}

std::string QtDialogs::open_file(const FileRequest& request) {
  auto dialog = make_file_dialog(request, false, owner());
  // An empty path stands for a cancelled dialog, here and in save_file.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return QFile::encodeName(dialog->selectedFiles().front()).toStdString();
}

std::string QtDialogs::save_file(const FileRequest& request) {
  auto dialog = make_file_dialog(request, true, owner());
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return QFile::encodeName(dialog->selectedFiles().front()).toStdString();
}

// Returns the path together with the index of the chosen filter in request.filters. A cancelled
// dialog returns a default SaveAnswer.
SaveAnswer QtDialogs::export_file(const FileRequest& request) {
  auto dialog = make_file_dialog(request, true, owner());
  dialog->setWindowTitle(QString::fromUtf8("Exportovat"));
  // The extension follows the filter: "PDF (*.pdf)" gives "pdf".
  const auto suffix_of = [](const QString& filter) {
    const auto at = filter.lastIndexOf(QStringLiteral("(*."));
    // Takes the first pattern only: "Obrázky (*.png *.jpg)" is cut to "png *.jpg)", then at the
    // bracket to "png *.jpg", then at the space to "png". A filter without "(*." gives an empty
    // suffix.
    return at < 0 ? QString()
                  : filter.mid(at + 3).section(QLatin1Char(')'), 0, 0).section(' ', 0, 0);
  };
  // Remembers the suffix of the filter last in force. It is held behind a shared pointer because
  // the lambda's own captures are const, yet it must update the value at each change of filter.
  auto suffix = std::make_shared<QString>(
      request.filters.empty() ? QString()
                              : suffix_of(QString::fromStdString(request.filters.front())));
  // Replaces the suffix make_file_dialog took from the request; here the first filter decides.
  dialog->setDefaultSuffix(*suffix);
  // Another filter changes the extension of the name in the field too, as long as it is the
  // previous filter's.
  QObject::connect(dialog.get(), &QFileDialog::filterSelected, dialog.get(),
                   [d = dialog.get(), suffix_of, suffix](const QString& filter) {
                     const QString next = suffix_of(filter);
                     d->setDefaultSuffix(next);
                     // This is the name Qt gives the field inside its file dialog. If it is not
                     // found, only the default suffix changes.
                     auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                     const QString old_end = QLatin1Char('.') + *suffix;
                     // Going from PDF to PNG, "pisen.pdf" loses its last 4 characters and becomes
                     // "pisen.png"; "pisen.PDF" does too, as case is ignored. A name with another
                     // ending is left alone, and so is the name when either suffix is empty.
                     if (edit && !suffix->isEmpty() && !next.isEmpty() &&
                         edit->text().endsWith(old_end, Qt::CaseInsensitive)) {
                       QString name = edit->text();
                       name.chop(old_end.size());
                       edit->setText(name + QLatin1Char('.') + next);
                     }
                     *suffix = next;
                   });
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  SaveAnswer answer;
  answer.path = QFile::encodeName(dialog->selectedFiles().front()).toStdString();
  const std::string chosen = dialog->selectedNameFilter().toStdString();
  // The dialog reports the filter as text, so its index is found by comparison. If two filters are
  // equal the later index wins; if none matches, answer.filter keeps its default.
  for (std::size_t i = 0; i < request.filters.size(); ++i) {
    if (request.filters[i] == chosen) answer.filter = i;
  }
  return answer;
}

std::optional<PrintChoice> QtDialogs::print(const std::string& title) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(title));
  QPrintDialog dialog(&printer, owner());
  dialog.setWindowTitle(QString::fromUtf8("Tisk"));
  // Bounds the page numbers that can be typed; the score's real page count is not applied here.
  dialog.setMinMax(1, 9999);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  PrintChoice choice;
  // Qt's own PDF output stands for "print to file"; the program writes that file itself.
  if (printer.outputFormat() == QPrinter::PdfFormat)
    choice.file = QFile::encodeName(printer.outputFileName()).toStdString();
  choice.printer = printer.printerName().toStdString();
  choice.copies = std::max(1, printer.copyCount());
  // Unless a page range was picked, first_page and last_page keep their defaults. The last page is
  // never below the first: from 5 to 3 becomes 5 to 5.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    choice.first_page = printer.fromPage();
    choice.last_page = std::max(printer.fromPage(), printer.toPage());
  }
  // The full rectangle includes the margins and follows the orientation, so A4 on its side gives
  // 297 by 210.
  const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter);
  choice.paper_width_mm = paper.width();
  choice.paper_height_mm = paper.height();
  return choice;
}

std::optional<NewScoreChoice> QtDialogs::new_score() {
  auto box = make_new_score_dialog(owner());
  if (box->exec() != QDialog::Accepted) return std::nullopt;
  // Accepting only hides the dialog; its fields can be read until box goes out of scope.
  return new_score_choice(*box);
}

std::optional<std::string> QtDialogs::edit_text(const std::string& prompt, const std::string& text,
                                                bool lines) {
  auto box =
      make_text_box(QString::fromStdString(prompt), QString::fromStdString(text), lines, owner());
  if (box->exec() != QDialog::Accepted) return std::nullopt;
  return text_box_value(*box).toStdString();
}

std::optional<std::size_t> QtDialogs::choose(const std::string& prompt,
                                             const std::vector<std::string>& items) {
  QStringList rows;
  for (const std::string& item : items) rows << QString::fromStdString(item);
  auto box = make_choice_box(QString::fromStdString(prompt), rows, owner());
  if (box->exec() != QDialog::Accepted) return std::nullopt;
  const int row = choice_box_value(*box);
  // Checked before the cast, which would turn -1 into a huge index.
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

SaveChoice QtDialogs::ask_save(const std::string& question) {
  auto box = make_save_question(QString::fromStdString(question), owner());
  box->exec();
  // The answer is taken from the button itself, not from what exec() returns. Anything other than
  // Save or Discard, including no button at all, falls through to Cancel, the answer that loses
  // nothing.
  const auto* clicked = box->clickedButton();
  if (clicked == box->button(QMessageBox::Save)) return SaveChoice::Save;
  if (clicked == box->button(QMessageBox::Discard)) return SaveChoice::Discard;
  return SaveChoice::Cancel;
}

}  // namespace ruvy
