// The words and chords of a song typed in the window: Text pod notou, Text písně…, Akord….
#include <QApplication>
#include <string>
#include <vector>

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

// The verse of the notes from `from` on as Text písně… shows it (syllables apart by spaces, a
// hyphened one joined to the next), up to the first note without a syllable, and those notes.
struct Verse {
  std::string text;
  std::vector<std::size_t> notes;
};
Verse verse_from(const Score& score, std::size_t from) {
  Verse verse;
  for (std::size_t i = from; i < score.elements.size(); ++i) {
    const Element& e = score.elements[i];
    if (e.is_note == 0 || e.delka <= 0) continue;  // rests take no syllable
    const std::string_view syllable = e.text.slabika();
    if (syllable.empty()) break;
    verse.notes.push_back(i);
    verse.text += syllable;
    if (!syllable.ends_with('-')) verse.text += ' ';
  }
  if (!verse.text.empty() && verse.text.back() == ' ') verse.text.pop_back();
  return verse;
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
  // The box holds the words there are from the selected note on, to be mended.
  const std::size_t from = selection().value_or(0);
  const Verse old = verse_from(score(), from);
  const std::optional<std::string> verse = dialogs_.edit_text(kVersePrompt, old.text, true);
  if (!verse) return;
  Score after = score();
  const NoteEdit result = lay_verse(after, from, *verse);
  if (result.message) dialogs_.message(*result.message);
  // A shortened verse leaves none of the old syllables behind it.
  bool cleared = false;
  for (std::size_t k = verse_syllables(*verse).size(); k < old.notes.size(); ++k) {
    after.elements[old.notes[k]].text.set_slabika("");
    cleared = true;
  }
  if (result.applied || cleared) change_score(utf8("Text písně"), std::move(after));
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
