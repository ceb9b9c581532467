#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/print_queue.h"
#include "render/pieces.h"
#include "render/pixels.h"
#include "score/edit.h"
#include "score/model.h"
#include "ui/document.h"
#include "ui/export_format.h"
#include "ui/score_view.h"

class QAction;
class QMenu;
class QPushButton;
class QScrollBar;
class QUndoStack;

namespace ruvy {

class Dialogs;
class SoundControl;
class SyllableEditor;

// --tune or --track given with a score the window opened that is no ABC or no MIDI file.
inline constexpr char kTuneOnlyForAbc[] = "Volba --tune platí jen pro partituru ABC.";
inline constexpr char kTrackOnlyForMidi[] =
    "Volba --track platí jen pro partituru ve formátu MIDI (.mid, .midi).";
// Opening a tune book, or a MIDI file of several tracks: which tune, which track.
inline constexpr char kTunePrompt[] = "Soubor obsahuje několik písní. Kterou otevřít?";
inline constexpr char kTrackPrompt[] = "Soubor obsahuje několik stop s notami. Kterou otevřít?";
inline constexpr char kTransposePrompt[] = "Zadej o kolik se mají ruvy posunout např +5, -1";
inline constexpr char kBarLengthPrompt[] = "Zadej novou délku taktu";
inline constexpr char kTimeSignaturePrompt[] = "Zadej taktové označení, např. 2/4, 6/8 nebo 2/2";
inline constexpr char kKeyPrompt[] =
    "Zadej tóninu (durovou; mollovou jako paralelní durovou): C G D A E H Fis Cis F B Es As Des "
    "Ges Ces";
inline constexpr char kSemitonePrompt[] =
    "Zadej, o kolik půltónů se mají noty posunout, např. +2, -3 (melodie zůstane stejná)";
inline constexpr char kChordPrompt[] =
    "Zadej akord, např. C, Ami, G7, Hmi7, Fmaj7 nebo D/Fis (prázdné pole akord smaže)";
inline constexpr char kVersePrompt[] =
    "Napiš nebo vlož text sloky. Slova odděl mezerami, slabiky pomlčkou (Pec nám spad-la), "
    "samotné _ podrží slabiku přes další notu. Text se položí na noty od vybrané dál.";
inline constexpr char kScoreTooltip[] =
    "Pravým tlačítkem myši otevřete nabídku všech příkazů s jejich klávesovými zkratkami.";

// The program's one window. It owns the document (the score and its file) for the whole run. Every
// command is an action of the window: reachable through its shortcuts wherever the focus is, and
// listed with them in the score's context menu (right click on the score).
class frmMain : public QWidget {
 public:
  // Pixel geometry: the original's twips in pixels of the canvas's rule.
  static constexpr int kClientWidth = kWindowWidthPx;
  static constexpr int kClientHeight = static_cast<int>(2835 / kRasterTwipsPerPx);
  static constexpr int kCanvasHeight = kRasterHeightPx;
  static constexpr int kPageOverlap = ScoreView::kPageOverlap;

  frmMain(Dialogs& dialogs, std::string app_dir, QWidget* parent = nullptr);
  ~frmMain() override;

  // Runs before the window is shown: reads `score_path` (or the file chosen in the open dialog
  // when there is none), shows the reader's messages one box each, puts the path into the
  // caption and draws the score; a cancelled open dialog starts a new score in 4/4. False when
  // the file cannot be used: its message has been shown and the program is to end with exit
  // status 1.
  // `options` choose the tune of an ABC file and the track of a MIDI file given at start.
  bool start_up(const std::optional<std::string>& score_path,
                const exchange::ReadOptions& options = {});

  // The four commands, as their buttons run them.
  void cmdSave_Click();
  void cmdSaveAs_Click();
  void transp_Click();
  void transpozice_Click();

  // Ctrl+N: after the unsaved-changes question, the new-score dialog, then a score of one bar's
  // rest in the chosen time signature, with no file yet (caption "Ruvy").
  void new_score_command();
  // Makes `score` the window's score with no file: caption "Ruvy", a new history, the view from
  // the start.
  void start_new_score(Score score);

  // Ctrl+O: the open dialog, then open_score after the unsaved-changes question.
  void open_command();
  // Reads `file` and, when it can be used, makes it the score of the window: caption, undo
  // history and view start afresh. A file that cannot be used leaves the current score as it
  // was, after its message. Asks nothing: callers ask about unsaved changes first.
  bool open_score(const std::string& file, const exchange::ReadOptions& options = {});
  // An ABC file of several tunes, or a MIDI file of several tracks with notes, opened without
  // the tune or the track given: asks which one and gives it to `options`. False when the
  // choice is cancelled.
  bool choose_tune(const std::string& file, exchange::ReadOptions& options);
  // Asks "Uložit změny?" when there are changes not saved; true when the caller may go on
  // (saved, discarded, or nothing to ask).
  bool may_discard_changes() {
    finish_typing();
    return document_.may_discard_changes();
  }
  // A syllable being typed under a note (Ctrl+L) becomes part of the score, so that what saves,
  // exports, prints or edits the score as a whole has it.
  void finish_typing();
  bool has_unsaved_changes() const { return document_.has_unsaved_changes(); }

  // Adds a command to the context menu, in the order of calling, and makes its shortcuts work
  // anywhere in the window (the first one is shown in the menu). Entries with the same
  // non-empty `submenu` are gathered in a submenu at the place of the first one. `text` is
  // the Czech text of the entry, with "…" when the command asks something first.
  QAction* add_command(const QString& text, const QList<QKeySequence>& keys,
                       std::function<void()> run, const QString& submenu = {});
  // Esc first asks these, in the order added, whether one of them takes it (returns true);
  // otherwise it clears the selection. A command that also stops on Esc adds itself here
  // instead of taking the key, which would make Esc ambiguous.
  void add_escape_handler(std::function<bool()> handler);
  // A separator at this place of the context menu.
  void add_menu_separator();
  // The context menu as the right click shows it.
  std::unique_ptr<QMenu> make_context_menu();
  // Every command in menu order: (submenu, action).
  const std::vector<std::pair<QString, QAction*>>& commands() const { return commands_; }

  // F1: a short overview of the commands and their shortcuts, made from the command list.
  QString help_text() const;
  void show_help();

  // Replaces the score as one step of the undo history named `name` ("Transpozice +2"), and
  // draws it; undo restores the selection of before, redo the one of after. A score equal to
  // the current one only draws.
  void change_score(const QString& name, Score after);
  void change_score(const QString& name, Score after, std::optional<std::size_t> selection);
  // A part of the score to edit alone: the header and elements [from, to).
  Score part_of(std::size_t from, std::size_t to) const;
  // The same as change_score for elements [from, to) edited into `part`'s, the rest of the score
  // as it is: a long score is neither copied nor compared for it. With `bounds_follow` the
  // pitch bounds become those of the notes, as the edits that recompute them have them.
  void change_part(const QString& name, std::size_t from, std::size_t to, Score part,
                   bool bounds_follow, std::optional<std::size_t> selection);

  // The formats "Exportovat…" offers; the one used last is preselected, at first the first.
  void set_export_formats(std::vector<ExportFormat> formats) {
    export_formats_ = std::move(formats);
  }
  // Ctrl+Shift+E: the score in the format of the extension typed in the save dialog; the
  // chosen filter gives the format (and the extension) of a name typed without one.
  void export_command();
  // Ctrl+P: the print dialog, then the pages of the PDF export on the chosen printer and paper.
  void print_command();
  // Where printed pages go; the system's print queue unless set.
  void set_print_queue(std::unique_ptr<PrintQueue> queue);

  // Ctrl+Shift+T: musical transposition by the number of semitones asked for.
  void semitones_command();
  void time_signature_command();
  void key_command();
  // Ctrl+L: the syllable of the selected note typed under it (ui/syllable_editor.h).
  void syllable_command();
  // Ctrl+Shift+L: a verse as one text, laid on the notes from the selected one (or the first).
  void verse_command();
  // Ctrl+K: the selected element's chord; an empty answer clears it.
  void chord_command();
  // The in-place syllable editor of Ctrl+L.
  // The editor of syllables, made on first use.
  SyllableEditor* syllable_editor();

  // The view's selection, sounding note and cut (ui/score_view.h).
  std::optional<std::size_t> selection() const { return picruvy_->selection(); }
  void select(std::optional<std::size_t> element) { picruvy_->select(element); }
  std::optional<std::size_t> element_at(int x) const { return picruvy_->element_at(x); }
  void set_sounding(std::optional<std::size_t> element) { picruvy_->set_sounding(element); }
  std::vector<std::pair<double, double>> element_spans(std::size_t element) const {
    return picruvy_->element_spans(element);
  }
  const Cut& cut() const { return picruvy_->cut(); }
  QUndoStack& undo_stack() { return document_.undo_stack(); }
  // The application folder: glyph images and the modules beside the program.
  const std::string& app_dir() const { return app_dir_; }
  // Playing the melody: Space, Esc, tempo and instrument.
  SoundControl& sound() { return *sound_; }

  Document& document() { return document_; }
  const Score& score() const { return document_.score(); }
  const std::string& path() const { return document_.path(); }
  ScoreView* picruvy() const { return picruvy_; }
  QScrollBar* scroll() const { return scroll_; }
  QPushButton* cmdSave() const { return cmdSave_; }
  QPushButton* cmdSaveAs() const { return cmdSaveAs_; }
  QPushButton* transp() const { return transp_; }
  QPushButton* transpozice() const { return transpozice_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The menu key (or Shift+F10) wherever the focus is: the score's menu, over the score.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void add_commands();
  void add_note_commands();
  void add_song_commands();
  // Asks with the input box, runs `edit` on the answer (its message shown) and makes the
  // change one undo step, named by `name` from the new score and the number typed.
  using AnswerEdit = EditResult (*)(Score&, std::string_view);
  void ask_and_change(const char* prompt, AnswerEdit edit,
                      QString (*name)(const Score& after, int answer));
  // Runs an edit that reads and changes only elements [from, to) as one undo step named
  // `name`; a refused edit beeps and changes nothing. It runs on them
  // alone (part_of), its selection counted from `from`, and the step is made of them.
  void edit_part(const QString& name, std::size_t from, std::size_t to, bool bounds_follow,
                 const std::function<NoteEdit(Score& part)>& edit);
  // The same on the selected element alone (its pitch, its length); the bounds follow.
  void edit_selected_element(const QString& name,
                             const std::function<NoteEdit(Score&, std::size_t)>& edit);
  // A new element after the selection (at the end without one), or before it (at the start
  // without one); the first note in a new score takes the place of its bar's rest.
  void insert_element(const QString& name, Element element, bool before = false);
  // After Uložit or Ulož jako: a new score that got a file shows it in the caption.
  void caption_after_save();
  void escape();
  void enable_selection_commands();
  // Draws the score again; after a step of the history, only as far as `change` reaches.
  void redraw(const ScoreDelta::Change* change = nullptr);

  Dialogs& dialogs_;
  std::string app_dir_;
  Document document_;
  std::vector<std::pair<QString, QAction*>> commands_;
  std::vector<QAction*> selection_commands_;  // enabled only with a selection
  // The pitch letters' commands, named by the note the key gives them ("Nota Fis" in G major).
  struct NoteLetter {
    QAction* action;
    int place;
    bool before;
  };
  std::vector<NoteLetter> note_letters_;
  int letters_key_ = 0;  // the key their names follow
  void name_note_letters();
  std::vector<std::function<bool()>> escape_handlers_;
  std::vector<ExportFormat> export_formats_;
  std::size_t last_export_ = 0;
  int last_length_ = 2;  // eighths: what a new note takes, as the length keys last chose
  std::unique_ptr<PrintQueue> print_queue_;    // made on the first print
  SyllableEditor* syllable_editor_ = nullptr;  // a child of the score view

  ScoreView* picruvy_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  // Last: it stops playing before anything it shows on goes.
  std::unique_ptr<SoundControl> sound_;
  QPushButton* cmdSave_ = nullptr;
  QPushButton* cmdSaveAs_ = nullptr;
  QPushButton* transp_ = nullptr;
  QPushButton* transpozice_ = nullptr;
};

}  // namespace ruvy
