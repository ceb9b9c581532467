#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "ui/dialogs.h"

class QDialog;
class QFileDialog;
class QMessageBox;
class QInputDialog;
class QWidget;

namespace ruvy {

inline constexpr char kAppTitle[] = "Ruvy";

// The message box: a plain message box for a short text; a long one (a whole score) goes into a
// read-only scrolling text area, so the OK button stays on the screen. Title "Ruvy", one OK.
std::unique_ptr<QDialog> make_message_box(const QString& text, QWidget* parent);
// The input box: title "Ruvy", the prompt, an empty field, OK and Cancel.
std::unique_ptr<QInputDialog> make_input_box(const QString& prompt, QWidget* parent);

// The file dialog a request asks for: Qt's own dialog (the same on every desktop, in Czech),
// starting in the request's folder with its filters, name and suffix.
std::unique_ptr<QFileDialog> make_file_dialog(const FileRequest& request, bool save,
                                              QWidget* parent);
// The unsaved-changes question: title "Ruvy", the question, Uložit / Neukládat / Zrušit.
std::unique_ptr<QMessageBox> make_save_question(const QString& question, QWidget* parent);

// "Nová skladba": the title and the author (fields "nazev" and "autor", empty), the time
// signature and the key to start from, each a list (children "takt" and "tonina"), 4/4 and C
// major chosen; OK and Zrušit.
std::unique_ptr<QDialog> make_new_score_dialog(QWidget* parent);
// What the dialog was left on.
NewScoreChoice new_score_choice(const QDialog& dialog);

// The box of edit_text: title "Ruvy", the prompt, the field (child "text": a QLineEdit, or a
// QPlainTextEdit for several lines) holding `text`, OK and Zrušit.
std::unique_ptr<QDialog> make_text_box(const QString& prompt, const QString& text, bool lines,
                                       QWidget* parent);
// The text the box's field holds.
QString text_box_value(const QDialog& box);

// The box of choose: title "Ruvy", the prompt, a list (child "volba") of the items with the
// first one chosen, OK and Zrušit.
std::unique_ptr<QDialog> make_choice_box(const QString& prompt, const QStringList& items,
                                         QWidget* parent);
// The row the box's list is left on; -1 when none.
int choice_box_value(const QDialog& box);

// A text too long for a plain message box.
bool is_long_message(const QString& text);

// Dialogs shown to a person, modal over `parent` once it is on the screen.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }

  void message(const std::string& text) override;
  std::optional<std::string> input(const std::string& prompt) override;
  std::string open_file(const FileRequest& request) override;
  std::string save_file(const FileRequest& request) override;
  SaveChoice ask_save(const std::string& question) override;
  SaveAnswer export_file(const FileRequest& request) override;
  std::optional<PrintChoice> print(const std::string& title) override;
  std::optional<NewScoreChoice> new_score() override;
  std::optional<std::string> edit_text(const std::string& prompt, const std::string& text,
                                       bool lines) override;
  std::optional<std::size_t> choose(const std::string& prompt,
                                    const std::vector<std::string>& items) override;

 private:
  QWidget* owner() const;

  QPointer<QWidget> parent_;
};

}  // namespace ruvy
