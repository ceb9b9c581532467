#include "ui/qt_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace ruvy {

namespace {

constexpr int kLongLines = 15;
constexpr int kLongChars = 1200;

// Score texts end their lines with CR LF; a text widget would show the CR.
QString for_display(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

std::unique_ptr<QDialog> make_scrolling_box(const QString& text, QWidget* parent) {
  auto box = std::make_unique<QDialog>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setModal(true);

  auto* area = new QPlainTextEdit(box.get());
  area->setObjectName(QStringLiteral("text"));
  area->setReadOnly(true);
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  area->setPlainText(for_display(text));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box.get());
  QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);

  auto* layout = new QVBoxLayout(box.get());
  layout->addWidget(area, 1);
  layout->addWidget(buttons);
  box->resize(560, 380);
  buttons->button(QDialogButtonBox::Ok)->setFocus();
  return box;
}

}  // namespace

bool is_long_message(const QString& text) {
  return text.count(QLatin1Char('\n')) >= kLongLines || text.size() > kLongChars;
}

std::unique_ptr<QDialog> make_message_box(const QString& text, QWidget* parent) {
  if (is_long_message(text)) return make_scrolling_box(text, parent);
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setIcon(QMessageBox::NoIcon);
  box->setTextFormat(Qt::PlainText);  // a score text is not markup to render
  box->setText(for_display(text));
  box->setStandardButtons(QMessageBox::Ok);
  return box;
}

std::unique_ptr<QInputDialog> make_input_box(const QString& prompt, QWidget* parent) {
  auto box = std::make_unique<QInputDialog>(parent);
  box->setWindowTitle(QString::fromUtf8(kAppTitle));
  box->setInputMode(QInputDialog::TextInput);
  box->setLabelText(prompt);
  box->setTextValue(QString());
  // Czech even where Qt's own translations are not installed.
  box->setOkButtonText(QStringLiteral("OK"));
  box->setCancelButtonText(QString::fromUtf8("Zrušit"));
  return box;
}

QWidget* QtDialogs::owner() const {
  // Before the window is shown the dialogs stand alone, centred where the system puts them.
  return parent_ && parent_->isVisible() ? parent_.data() : nullptr;
}

void QtDialogs::message(const std::string& text) {
  make_message_box(QString::fromStdString(text), owner())->exec();
}

std::optional<std::string> QtDialogs::input(const std::string& prompt) {
  auto box = make_input_box(QString::fromStdString(prompt), owner());
  if (box->exec() != QDialog::Accepted) return std::nullopt;
  return box->textValue().toStdString();
}

std::string QtDialogs::open_file() {
  return QFile::encodeName(QFileDialog::getOpenFileName(owner())).toStdString();
}

std::string QtDialogs::save_file() {
  return QFile::encodeName(QFileDialog::getSaveFileName(owner())).toStdString();
}

}  // namespace ruvy
