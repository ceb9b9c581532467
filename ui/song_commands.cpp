// The words and chords of a song typed in the window: Text pod notou, Text písně…, Akord….
#include <QApplication>

#include "score/chord.h"
#include "score/edit.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/sound_control.h"
#include "ui/syllable_editor.h"

namespace ruvy {

namespace {

QString utf8(const char* text) { return QString::fromUtf8(text); }
QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SyllableEditor* frmMain::syllable_editor() {
  // Made on first use: a line editor lays out its text, which reads the system's fonts, and
  // the window's start need not wait for that.
  if (syllable_editor_ == nullptr) syllable_editor_ = new SyllableEditor(*this);
  return syllable_editor_;
}

void frmMain::add_song_commands() {
  const QString song = utf8("Text a akordy");
  const auto keys = [](const char* portable) {
    return QKeySequence::listFromString(QString::fromLatin1(portable));
  };
  selection_commands_.push_back(add_command(
      utf8("Text pod notou"), keys("Ctrl+L"), [this] { syllable_command(); }, song));
  add_command(
      utf8("Text písně…"), keys("Ctrl+Shift+L"), [this] { verse_command(); }, song);
  selection_commands_.push_back(add_command(
      utf8("Akord…"), keys("Ctrl+K"), [this] { chord_command(); }, song));
}

void frmMain::syllable_command() {
  if (!selection() || !syllable_editor()->start(*selection())) QApplication::beep();
}

void frmMain::verse_command() {
  if (syllable_editor_ != nullptr && syllable_editor_->note()) syllable_editor_->finish(true);
  sound_->stop();
  const std::optional<std::string> verse = dialogs_.edit_text(kVersePrompt, {}, true);
  if (!verse) return;
  Score after = score();
  const NoteEdit result = lay_verse(after, selection().value_or(0), *verse);
  if (result.message) dialogs_.message(*result.message);
  if (result.applied) change_score(utf8("Text písně"), std::move(after));
}

void frmMain::chord_command() {
  if (!selection() || *selection() >= score().elements.size()) return;
  if (syllable_editor_ != nullptr && syllable_editor_->note()) syllable_editor_->finish(true);
  sound_->stop();
  const std::size_t at = *selection();
  std::string typed(score().elements[at].text.akord());
  Score part = part_of(at, at + 1);
  for (;;) {
    const std::optional<std::string> answer = dialogs_.edit_text(kChordPrompt, typed, false);
    if (!answer) return;  // Zrušit keeps the chord
    const NoteEdit result = set_chord(part, 0, *answer);
    if (result.message) dialogs_.message(*result.message);
    if (result.applied) break;
    typed = *answer;  // asked again with what was typed, to be mended
  }
  const std::string chord(part.elements.front().text.akord());
  change_part(chord.empty() ? utf8("Smazání akordu") : utf8("Akord ") + utf8(chord), at, at + 1,
              std::move(part), false, at);
}

}  // namespace ruvy
