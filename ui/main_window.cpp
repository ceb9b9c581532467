/*
 * Builds the score window and turns its buttons, keys, menu entries and dropped files into actions
 * on one document. The commands sit in one list, commands_, from which both the context menu and
 * the help text are made. An edit works on a copy of the score or of a few elements; the document
 * records the result as an undo step and calls back, and that callback redraws the view and sets
 * the selection. When nothing changed there is no callback, so the window redraws by itself.
 * Syllables being typed are finished before a save or a prompted edit reads the score.
 */
#include "ui/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QUndoStack>
#include <QUrl>

#include "render/canvas.h"
#include "render/layout.h"
#include "score/edit.h"
#include "score/messages.h"
#include "score/pitch.h"
#include "score/reader.h"
#include "score/spelling.h"
#include "ui/dialogs.h"
#include "ui/file_names.h"
#include "ui/qt_dialogs.h"
#include "ui/sound_control.h"
#include "ui/syllable_editor.h"

namespace ruvy {

namespace {

// The scroll bar ends at 144 + 17 = 161, which leaves seven pixels above the buttons at 168.
constexpr int kScrollTop = 144;
constexpr int kScrollHeight = 17;
constexpr int kButtonTop = 168;
constexpr int kButtonHeight = 17;
// A tenth of the window per arrow click, the window less the overlap per page.
constexpr int kSingleStep = (frmMain::kClientWidth + 5) / 10;
constexpr int kPageStep = frmMain::kClientWidth - frmMain::kPageOverlap;

// The first local file among dropped data; empty when there is none.
QString dropped_file(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

QString utf8(const char* text) { return QString::fromUtf8(text); }

// The Czech name of the note the key gives staff place `place`: "Fis", "B", "es" (the upper
// octave in lower case, as the score file names notes).
QString note_name(int place, int fifths) {
  // The rows are flat, natural and sharp, the columns the seven letters from C. key_alter + 1
  // picks the row, so the alteration has to lie between -1 and 1: F raised by the key is row 2,
  // column 3, "Fis".
  static const char* const kNames[3][kStepsPerOctave] = {
      {"Ces", "Des", "Es", "Fes", "Ges", "As", "B"},
      {"C", "D", "E", "F", "G", "A", "H"},
      {"Cis", "Dis", "Eis", "Fis", "Gis", "Ais", "His"}};
  const int letter = step_letter(place);
  QString name = utf8(kNames[key_alter(fifths, letter) + 1][letter]);
  return step_octave(place) > 0 ? name.toLower() : name;
}

// "+2", "-1", "0": the way a shift is typed into the input box.
QString signed_number(int k) { return k > 0 ? QStringLiteral("+%1").arg(k) : QString::number(k); }

}  // namespace

frmMain::frmMain(Dialogs& dialogs, std::string app_dir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      app_dir_(std::move(app_dir)),
      document_(dialogs) {
  setWindowTitle(QString::fromUtf8(kAppTitle));
  // The children are placed by fixed coordinates and no layout moves them, so the window has one
  // size.
  setFixedSize(kClientWidth, kClientHeight);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setObjectName(QStringLiteral("scroll"));
  scroll_->setGeometry(0, kScrollTop, kClientWidth, kScrollHeight);
  scroll_->setSingleStep(kSingleStep);
  scroll_->setPageStep(kPageStep);
  scroll_->setRange(0, 0);

  // The view takes the scroll bar by reference, so the bar has to be created first.
  picruvy_ = new ScoreView(*scroll_, app_dir_, this);
  picruvy_->setObjectName(QStringLiteral("picruvy"));
  picruvy_->setGeometry(0, 0, kClientWidth, kCanvasHeight);
  picruvy_->setToolTip(utf8(kScoreTooltip));
  picruvy_->set_on_selection([this] {
    enable_selection_commands();
    // A click elsewhere ends the typing of syllables, keeping what was typed.
    if (syllable_editor_ != nullptr && syllable_editor_->note() &&
        selection() != syllable_editor_->note()) {
      // The clicked selection is remembered before finish(), which may leave another one behind;
      // if it does, the user's choice is put back. Staying on the note being typed under does not
      // end the typing.
      const auto chosen = selection();
      syllable_editor_->finish(true);
      if (selection() != chosen) select(chosen);
    }
  });
  picruvy_->set_on_menu([this](QPoint at) { make_context_menu()->exec(at); });
  // The rest of a long score is cut after its first view is shown.
  picruvy_->set_on_failure([this](const std::string& message) { dialogs_.message(message); });

  // A row holds the address of the member that will point to its button, because the button does
  // not exist until the loop below creates it.
  struct ButtonRow {
    QPushButton** button;
    const char* name;
    const char* text;
    int left, width;
    void (frmMain::*click)();
  };
  const ButtonRow buttons[] = {
      {&cmdSave_, "cmdSave", "Uložit", 8, 113, &frmMain::cmdSave_Click},
      {&cmdSaveAs_, "cmdSaveAs", "Ulož jako", 128, 121, &frmMain::cmdSaveAs_Click},
      {&transp_, "transp", "Zmen delku taktu", 256, 105, &frmMain::transp_Click},
      {&transpozice_, "transpozice", "Transpozice", 368, 105, &frmMain::transpozice_Click},
  };
  QFont small = font();
  small.setPixelSize(11);  // the buttons are 17 px high
  for (const ButtonRow& row : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(row.text), this);
    button->setObjectName(QString::fromLatin1(row.name));
    button->setGeometry(row.left, kButtonTop, row.width, kButtonHeight);
    button->setFont(small);
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QPushButton::clicked, this, row.click);
    *row.button = button;
  }

  add_commands();
  setAcceptDrops(true);  // a score file dropped on the window is opened

  // Undo and redo show the score as it is after the step.
  document_.set_on_step(
      [this](const ScoreDelta::Change& change, std::optional<std::size_t> selection) {
        // The view gets the new score before the selection, since the index belongs to the score
        // as it is after the step.
        redraw(&change);
        select(selection);
      });
}

// The child widgets are deleted by QWidget's destructor, when this class's own members are already
// gone. Their callbacks hold `this`, so they are cleared here. The syllable editor goes before
// that, while the view and the document are still connected and can take what it writes.
frmMain::~frmMain() {
  delete syllable_editor_;  // it writes into the document as it loses focus
  syllable_editor_ = nullptr;
  picruvy_->set_on_selection(nullptr);
  picruvy_->set_on_menu(nullptr);
  picruvy_->set_on_failure(nullptr);
  // The history's commands and signals refer to the window.
  document_.set_on_step(nullptr);
  document_.undo_stack().disconnect(this);
}

// The order of the calls in here is the order of the entries in the context menu and in the help
// text. Moving a block moves its commands in both.
void frmMain::add_commands() {
  struct CommandRow {
    const char* text;
    const char* keys;  // portable key names, "; " between several
    void (frmMain::*run)();
  };
  const CommandRow rows[] = {
      {"Nová skladba…", "Ctrl+N", &frmMain::new_score_command},
      {"Otevřít…", "Ctrl+O", &frmMain::open_command},
      {"Uložit", "Ctrl+S", &frmMain::cmdSave_Click},
      {"Uložit jako…", "Ctrl+Shift+S", &frmMain::cmdSaveAs_Click},
      {"Exportovat…", "Ctrl+Shift+E", &frmMain::export_command},
      {"Tisk…", "Ctrl+P", &frmMain::print_command},
      {nullptr, nullptr, nullptr},
      {"Transpozice…", "Ctrl+T", &frmMain::transpozice_Click},
      {"Transponovat o půltóny…", "Ctrl+Shift+T", &frmMain::semitones_command},
      {"Změnit délku taktu…", "Ctrl+B", &frmMain::transp_Click},
      {"Takt…", "Ctrl+Shift+B", &frmMain::time_signature_command},
      {"Tónina…", "Ctrl+Shift+K", &frmMain::key_command},
  };
  for (const CommandRow& row : rows) {
    // A row without a text stands for a separator.
    if (row.text == nullptr) {
      add_menu_separator();
      continue;
    }
    // The member pointer is copied into the lambda, because the table is gone by the time the
    // command is used.
    add_command(utf8(row.text), QKeySequence::listFromString(QString::fromLatin1(row.keys)),
                [this, run = row.run] { (this->*run)(); });
  }

  // Undo and redo carry the name of the step they take back or do again.
  add_menu_separator();
  QUndoStack* history = &document_.undo_stack();
  QAction* undo = add_command(utf8("Zpět"), QKeySequence::listFromString("Ctrl+Z"),
                              [history] { history->undo(); });
  QAction* redo = add_command(utf8("Znovu"), QKeySequence::listFromString("Ctrl+Shift+Z; Ctrl+Y"),
                              [history] { history->redo(); });
  // After a step named "Tečka" the entry reads "Zpět: Tečka". The help text cuts such names at the
  // colon, so a fixed command name should not contain one.
  const auto name_undo = [undo, redo, history] {
    const QString u = history->undoText(), r = history->redoText();
    undo->setText(u.isEmpty() ? utf8("Zpět") : utf8("Zpět: ") + u);
    redo->setText(r.isEmpty() ? utf8("Znovu") : utf8("Znovu: ") + r);
    undo->setEnabled(history->canUndo());
    redo->setEnabled(history->canRedo());
  };
  connect(history, &QUndoStack::indexChanged, this, name_undo);
  // The signal comes only when the index changes, so the first names and the disabled state are
  // set by hand.
  name_undo();

  struct ScrollRow {
    const char* text;
    const char* keys;
    QAbstractSlider::SliderAction action;
  };
  const ScrollRow scrolls[] = {
      {"Posunout vlevo", "Left", QAbstractSlider::SliderSingleStepSub},
      {"Posunout vpravo", "Right", QAbstractSlider::SliderSingleStepAdd},
      {"O stránku vlevo", "PgUp", QAbstractSlider::SliderPageStepSub},
      {"O stránku vpravo", "PgDown", QAbstractSlider::SliderPageStepAdd},
      {"Na začátek", "Home", QAbstractSlider::SliderToMinimum},
      {"Na konec", "End", QAbstractSlider::SliderToMaximum},
  };
  for (const ScrollRow& row : scrolls) {
    // These go through the bar's own slider actions, so a key moves the view by the same single
    // step and page step as a click on the bar.
    add_command(
        utf8(row.text), QKeySequence::listFromString(QString::fromLatin1(row.keys)),
        [this, action = row.action] { scroll_->triggerAction(action); }, utf8("Posun"));
  }

  add_note_commands();
  add_song_commands();
  // sound_ is null until this line, which is why redraw() tests it before stopping the playback.
  sound_ = std::make_unique<SoundControl>(*this, dialogs_);

  add_menu_separator();
  add_command(utf8("Nápověda"), {QKeySequence(Qt::Key_F1)}, [this] { show_help(); });
  add_command(utf8("Zavřít"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { close(); });
}

// Adds the commands that choose, edit and insert elements. Those put into selection_commands_ are
// disabled while nothing is selected, and several of their handlers read *selection() without a
// test. A new command that does the same has to go into that list too.
void frmMain::add_note_commands() {
  const QString choose = utf8("Výběr");
  const QString edit = utf8("Úpravy noty");
  const QString insert = utf8("Vložit notu");
  const auto keys = [](const char* portable) {
    return QKeySequence::listFromString(QString::fromLatin1(portable));
  };
  add_command(
      utf8("Vybrat předchozí"), keys("Ctrl+Left"), [this] { picruvy_->move_selection(-1); },
      choose);
  add_command(
      utf8("Vybrat následující"), keys("Ctrl+Right"), [this] { picruvy_->move_selection(1); },
      choose);
  add_command(
      utf8("Zrušit výběr"), keys("Esc"), [this] { escape(); }, choose);

  struct PitchRow {
    const char* text;
    const char* keys;
    bool semitone;
    int direction;
  };
  const PitchRow pitches[] = {
      {"O stupeň výš", "Up", false, 1},
      {"O stupeň níž", "Down", false, -1},
      {"O půltón výš", "Shift+Up", true, 1},
      {"O půltón níž", "Shift+Down", true, -1},
  };
  for (const PitchRow& row : pitches) {
    // The row is captured by value: the array it comes from ends with this function, the action
    // lives on. Both kinds of move share one step name, "Výška noty".
    selection_commands_.push_back(add_command(
        utf8(row.text), keys(row.keys),
        [this, row] {
          edit_selected_element(utf8("Výška noty"), [row](Score& score, std::size_t i) {
            return row.semitone ? semitone_note(score, i, row.direction)
                                : step_note(score, i, row.direction);
          });
        },
        edit));
  }
  struct DurationRow {
    const char* text;
    const char* keys;
    int eighths;
  };
  // On a Czech keyboard the digits of the top row need Shift; unshifted, the same keys give
  // + ě š č ř ž ý á, so those count as their digits too.
  const DurationRow durations[] = {
      {"Osminová", "1; +", 1}, {"Čtvrťová", "2; Ě", 2},        {"Čtvrťová s tečkou", "3; Š", 3},
      {"Půlová", "4; Č", 4},   {"Půlová s tečkou", "6; Ž", 6}, {"Celá", "8; Á", 8},
  };
  // A length key also chooses the length of the notes entered next, with or without a selection.
  for (const DurationRow& row : durations) {
    add_command(
        utf8(row.text), QKeySequence::listFromString(utf8(row.keys)),
        [this, eighths = row.eighths] {
          // The length is stored before the edit, so it also counts when nothing is selected and
          // edit_selected_element() returns at once. For that reason these actions are not among
          // selection_commands_.
          last_length_ = eighths;
          edit_selected_element(utf8("Délka noty"), [eighths](Score& score, std::size_t i) {
            return set_duration(score, i, eighths);
          });
        },
        edit);
  }
  selection_commands_.push_back(add_command(
      utf8("Přidat nebo ubrat tečku"), keys("."),
      [this] { edit_selected_element(utf8("Tečka"), toggle_dot); }, edit));
  // insert_element() takes the element by value, so the copy stays valid while the list it was
  // read from changes.
  selection_commands_.push_back(add_command(
      utf8("Vložit kopii"), keys("Ins"),
      [this] { insert_element(utf8("Vložení kopie"), score().elements[*selection()]); }, edit));
  selection_commands_.push_back(add_command(
      utf8("Vložit kopii před"), keys("Shift+Ins"),
      [this] { insert_element(utf8("Vložení kopie"), score().elements[*selection()], true); },
      edit));
  selection_commands_.push_back(add_command(
      utf8("Smazat"), keys("Del"),
      [this] {
        const std::size_t i = *selection();
        const bool note = score().elements[i].is_note != 0;
        // The element after it (else the one before) comes along: it takes the selection.
        const std::size_t from = i + 1 < score().elements.size() || i == 0 ? i : i - 1;
        // With 5 elements, deleting index 2 hands over [2, 4) with the element at 0; deleting
        // index 4, the last, hands over [3, 5) with it at 1. A lone element is handed over by
        // itself, as [0, 1).
        const std::size_t to = std::min(score().elements.size(), i + 2);
        edit_part(utf8(note ? "Smazání noty" : "Smazání pomlky"), from, to, true,
                  [at = i - from](Score& part) { return remove_element(part, at); });
      },
      edit));

  // Repeats: a start before the selection, an end after it; an ending over the selection's bar.
  // Ctrl and a digit of the top row come as Ctrl with the key's unshifted letter on a Czech
  // keyboard, so those count too.
  const QString repeats = utf8("Repetice");
  // The same row type serves two tables: `mark` is a repeat flag in the first and the number of
  // the ending in the second.
  struct RepeatRow {
    const char* text;
    const char* keys;
    const char* step;  // the undo step's name
    std::uint8_t mark;
  };
  const RepeatRow repeat_rows[] = {
      {"Začátek repetice", "Ctrl+R", "Začátek repetice", kRepeatStart},
      {"Konec repetice", "Ctrl+Shift+R", "Konec repetice", kRepeatEnd},
  };
  for (const RepeatRow& row : repeat_rows) {
    selection_commands_.push_back(add_command(
        utf8(row.text), keys(row.keys),
        [this, row] {
          const std::size_t i = *selection();
          // The part is the selected element alone, so its index inside is 0. A repeat mark
          // changes no pitch, hence no new pitch bounds.
          edit_part(utf8(row.step), i, i + 1, false,
                    [mark = row.mark](Score& part) { return toggle_repeat(part, 0, mark); });
        },
        repeats));
  }
  const RepeatRow volta_rows[] = {
      {"1. volta", "Ctrl+1; Ctrl++", "1. volta", 1},
      {"2. volta", "Ctrl+2; Ctrl+Ě", "2. volta", 2},
  };
  for (const RepeatRow& row : volta_rows) {
    selection_commands_.push_back(add_command(
        utf8(row.text), QKeySequence::listFromString(utf8(row.keys)),
        [this, row] {
          const std::size_t i = *selection();
          // The bar comes from the view as first and last index, both included. The test below
          // drops the command when that bar does not hold the selected element or reaches past the
          // end of the score.
          const auto [first, last] = picruvy_->bar_elements(i);
          if (i < first || i > last || last >= score().elements.size()) return;
          // For a bar of elements 4 to 7 with 5 selected, the part is [4, 8), `count` is 3 and
          // `at` is 1. So `count` is the index of the bar's last element within the part, one less
          // than the number of elements.
          edit_part(utf8(row.step), first, last + 1, false,
                    [number = row.mark, count = last - first, at = i - first](Score& part) {
                      return toggle_volta(part, 0, count, number, at);
                    });
        },
        repeats));
  }

  // The note names of the lower octave; Shift gives the octave above. With Ctrl the note goes
  // before the selected one (Ctrl+Shift+E stays the export: Shift+Ins reaches that place too).
  for (const bool before : {false, true}) {
    // A place counts steps upwards from the lower C: octave 1 and step 3 give 7 + 3 = 10, the
    // upper F.
    for (int octave = 0; octave < 2; ++octave) {
      for (int step = 0; step < kStepsPerOctave; ++step) {
        const QString letter = QString::fromStdString(prevedv(code_of_step(step)));
        if (before && octave == 1 && letter == QLatin1String("E")) continue;
        const int place = kStepsPerOctave * octave + step;
        const QString key = QString::fromLatin1(before ? "Ctrl+" : "") +
                            QString::fromLatin1(octave == 1 ? "Shift+" : "") + letter;
        // The action starts without a text. name_note_letters() fills it in, since the name
        // depends on the key signature.
        QAction* action = add_command(
            QString(), {QKeySequence(key)},
            [this, place, before] {
              // The letter is the note the key signature gives its place: F is Fis in G major.
              const int code = code_in_key(place, score().tonina);
              if (code < kLowestCode || code > kHighestCode) {
                QApplication::beep();  // Ces of the low C, His of the high H
                return;
              }
              // The place is fixed when the action is made, while the key and the length are read
              // when it is used. One action per letter therefore serves all key signatures and
              // lengths.
              insert_element(
                  utf8("Vložení noty ") + note_name(place, score().tonina),
                  Element{static_cast<float>(last_length_), 1, static_cast<std::int16_t>(code)},
                  before);
            },
            utf8(before ? "Vložit notu před" : "Vložit notu"));
        // Kept so that the entry can be renamed when the key signature changes.
        note_letters_.push_back({action, place, before});
      }
    }
  }
  name_note_letters();
  add_command(
      utf8("Pomlka"), keys("R"),
      [this] {
        insert_element(utf8("Vložení pomlky"), Element{static_cast<float>(last_length_), 0, 0});
      },
      insert);
  // Sets the first state; later the view's selection callback does it.
  enable_selection_commands();
}

// Handlers are asked in the order they were added, and one that returns true uses up the key
// press.
void frmMain::add_escape_handler(std::function<bool()> handler) {
  escape_handlers_.push_back(std::move(handler));
}

// The selection is cleared only when no handler had something to do, so one press of Esc does one
// thing.
void frmMain::escape() {
  for (const auto& handler : escape_handlers_)
    if (handler()) return;
  select(std::nullopt);
}

// Copies the elements [from, to) into a small score with the metre and key fields of the whole, so
// the edit functions see the same context. The other fields are left at their defaults;
// change_part() takes just the elements back. Both ends are clamped: with 5 elements, 7 to 9
// becomes 5 to 5, an empty part.
Score frmMain::part_of(std::size_t from, std::size_t to) const {
  const auto& elements = score().elements;
  to = std::min(to, elements.size());
  from = std::min(from, to);
  Score part;
  part.takt = score().takt;
  part.jednotka = score().jednotka;
  part.tonina = score().tonina;
  part.predtakt = score().predtakt;
  part.elements.assign(elements.begin() + static_cast<std::ptrdiff_t>(from),
                       elements.begin() + static_cast<std::ptrdiff_t>(to));
  return part;
}

// Replaces [from, to) by the part's elements, which may be more or fewer than before. `from` and
// `to` have to be clamped already, as edit_part() does. When the document records a step, its
// callback has drawn the score by the time change_elements() returns; the lines below serve the
// case where nothing changed.
void frmMain::change_part(const QString& name, std::size_t from, std::size_t to, Score part,
                          bool bounds_follow, std::optional<std::size_t> selection) {
  if (document_.change_elements(name, from, to - from, std::move(part.elements), bounds_follow,
                                this->selection(), selection))
    return;
  redraw();
  select(selection);
}

// Runs an edit on a copy of a few elements and puts the result into the score as one step. The
// edit sees indexes counted from the start of the part. When it refuses, there is a beep and the
// score stays untouched, because only the copy was worked on.
void frmMain::edit_part(const QString& name, std::size_t from, std::size_t to, bool bounds_follow,
                        const std::function<NoteEdit(Score& part)>& edit) {
  // Clamped here as well as in part_of(), because change_part() works out the number of replaced
  // elements from these two values.
  to = std::min(to, score().elements.size());
  from = std::min(from, to);
  Score part = part_of(from, to);
  const NoteEdit result = edit(part);
  if (!result.applied) {
    QApplication::beep();
    return;
  }
  // The selection comes back in the part's indexes: 1 in a part starting at 3 is element 4 of the
  // score. An edit that gives none leaves nothing selected.
  std::optional<std::size_t> selected;
  if (result.selection) selected = *result.selection + from;
  change_part(name, from, to, std::move(part), bounds_follow, selected);
}

void frmMain::edit_selected_element(const QString& name,
                                    const std::function<NoteEdit(Score&, std::size_t)>& edit) {
  // The range is tested too, so an index left from a longer score does nothing.
  if (!selection() || *selection() >= score().elements.size()) return;
  const std::size_t index = *selection();
  edit_part(name, index, index + 1, true, [&edit](Score& part) { return edit(part, 0); });
}

// Inserts after the selected element, or before it with `before`; without a selection the place is
// the end or the beginning. The neighbours go into the edited part along with the gap.
void frmMain::insert_element(const QString& name, Element element, bool before) {
  const std::size_t n = score().elements.size();
  // The first note replaces the content of a new score instead of standing beside its rest. The
  // elements are set directly here, so the pitch bounds have to be recomputed by hand. A rest does
  // not take this way.
  if (element.is_note != 0 && document_.is_untouched_new()) {
    Score after = score();
    after.elements = {element};
    recompute_bounds(after);
    change_score(name, std::move(after), std::size_t{0});
    return;
  }
  std::optional<std::size_t> chosen = selection();
  // An index past the end counts as no selection.
  if (chosen && *chosen >= n) chosen.reset();
  // Where it goes, and its neighbours, whose ending it may take.
  const std::size_t at = before ? chosen.value_or(0) : chosen ? *chosen + 1 : n;
  // With 5 elements and 2 selected, inserting after gives at = 3 and the part [2, 4), with the
  // selected one at 0. Inserting before gives at = 2 and the part [1, 3), with it at 1. Without a
  // selection a note put after has at = 5 and the part [4, 5).
  const std::size_t from = at > 0 ? at - 1 : 0;
  edit_part(name, from, std::min(n, at + 1), true, [&](Score& part) {
    std::optional<std::size_t> local;
    if (chosen) local = *chosen - from;
    return before ? insert_before(part, local, element) : insert_after(part, local, element);
  });
}

void frmMain::enable_selection_commands() {
  for (QAction* action : selection_commands_) action->setEnabled(selection().has_value());
}

// Makes one command. The window owns the action; commands_ keeps a plain pointer together with the
// submenu's name, empty for the top level. The action is returned so that the caller can disable
// or rename it later.
QAction* frmMain::add_command(const QString& text, const QList<QKeySequence>& keys,
                              std::function<void()> run, const QString& submenu) {
  auto* action = new QAction(text, this);
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  addAction(action);  // the shortcuts work while the window is active, whatever has focus
  commands_.emplace_back(submenu, action);
  return action;
}

void frmMain::add_menu_separator() {
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  // Separators have an empty submenu name, so they always stand at the top level.
  commands_.emplace_back(QString(), separator);
}

// Builds the menu anew from commands_ at each call. A submenu is created at its first command and
// found again by name, so its commands need not be neighbours: the rest joins "Vložit notu"
// although the entries of "Vložit notu před" come between. The menu does not own the actions, so
// they outlive it.
std::unique_ptr<QMenu> frmMain::make_context_menu() {
  auto menu = std::make_unique<QMenu>(this);
  std::vector<std::pair<QString, QMenu*>> submenus;
  for (const auto& [submenu, action] : commands_) {
    if (submenu.isEmpty()) {
      menu->addAction(action);
      continue;
    }
    auto known = std::find_if(submenus.begin(), submenus.end(),
                              [&name = submenu](const auto& entry) { return entry.first == name; });
    QMenu* into = known != submenus.end() ? known->second : nullptr;
    if (into == nullptr) {
      into = menu->addMenu(submenu);
      submenus.emplace_back(submenu, into);
    }
    into->addAction(action);
  }
  return menu;
}

QString frmMain::help_text() const {
  // What the commands cannot say themselves; the commands and their keys follow, from the
  // command table, so a command added later shows up here by itself.
  QString text = utf8(
      "Ruvy zobrazí a upraví jednu melodii v houslovém klíči.\n"
      "Všechny příkazy jsou v nabídce pod pravým tlačítkem myši nad notami.\n"
      "\n"
      "Klepnutím vyberete notu nebo pomlku (zbarví se modře). Úpravy\n"
      "noty platí pro vybranou, nová nota se vloží za ni (s Ctrl před\n"
      "ni), bez výběru na konec. Délky se počítají v osminách a platí\n"
      "i pro noty psané potom; na české klávesnici poslouží i klávesy\n"
      "horní řady bez Shiftu. Esc nejprve zastaví přehrávání.\n"
      "Písmena not i šipky se drží předznamenání (v G dur je F fis),\n"
      "Shift+šipka posune notu o půltón.\n"
      "Text pod notou: mezera přejde na další notu, - rozdělí slovo,\n"
      "_ podrží slabiku přes další notu, Shift+mezera vrátí o notu,\n"
      "Enter psaní ukončí (Esc zahodí, co je napsáno u noty).\n"
      "Kolečko myši posouvá pohled.\n");

  // The entries as the menu shows them: a submenu's at the place of its first one, under its
  // name; a separator starts a new paragraph.
  struct Block {
    QString title;
    std::vector<const QAction*> entries;
  };
  // Blocks are looked up by title. An untitled one is never found that way, because the search
  // runs only for commands with a submenu.
  std::vector<Block> blocks;
  for (const auto& [submenu, action] : commands_) {
    if (action->isSeparator()) {
      blocks.push_back({});
      continue;
    }
    if (!submenu.isEmpty()) {
      auto known = std::find_if(blocks.begin(), blocks.end(),
                                [&name = submenu](const Block& b) { return b.title == name; });
      if (known != blocks.end()) {
        known->entries.push_back(action);
        continue;
      }
      blocks.push_back({submenu, {}});
    } else if (blocks.empty() || !blocks.back().title.isEmpty()) {
      // A top-level command after a submenu opens an untitled block of its own, so it is not
      // listed under the submenu's title.
      blocks.push_back({});
    }
    blocks.back().entries.push_back(action);
  }
  for (const Block& block : blocks) {
    // A separator directly followed by a submenu leaves an empty block behind; it must not print a
    // blank paragraph.
    if (block.entries.empty()) continue;
    text += QStringLiteral("\n");
    if (!block.title.isEmpty()) text += block.title + QStringLiteral(":\n");
    for (const QAction* action : block.entries) {
      QString entry = action->text();
      entry.remove(QChar(0x2026));                    // the "…" of an entry that asks first
      entry = entry.section(QLatin1Char(':'), 0, 0);  // "Zpět", without the step it would undo
      QStringList keys;
      for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::NativeText);
      const QString shown = keys.join(QStringLiteral(", "));
      // A key text of 6 characters gets 16 spaces, so the names line up after 22 characters. A
      // text longer than 20 still gets two spaces and pushes its name to the right.
      text += QStringLiteral("  ") + shown +
              QString(std::max<qsizetype>(2, 22 - shown.size()), ' ') + entry +
              QStringLiteral("\n");
    }
  }
  return text;
}

void frmMain::show_help() { dialogs_.message(help_text().toStdString()); }

// Ignoring the event keeps the window open. The menu's "Zavřít" calls close() and so comes through
// here as well.
void frmMain::closeEvent(QCloseEvent* event) {
  if (may_discard_changes()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void frmMain::contextMenuEvent(QContextMenuEvent* event) {
  // The menu opens at the point the view gives, whatever position the event carries.
  make_context_menu()->exec(picruvy_->mapToGlobal(picruvy_->menu_point()));
  event->accept();
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that is not accepted here brings no drop, so data without a local file is turned away
  // before the button is released.
  if (!dropped_file(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
  const QString file = dropped_file(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  if (!may_discard_changes()) return;
  // The name is made absolute, so that a later save does not depend on the current directory.
  const std::string path = native(QFileInfo(file).absoluteFilePath());
  exchange::ReadOptions options;
  if (choose_tune(path, options)) open_score(path, options);
}

// Shows the first score, from the given name or from the open dialog. A cancelled dialog or choice
// of tune is no failure: it leads to a blank score and true. False means the score could not be
// opened, or an option did not fit the kind of file.
bool frmMain::start_up(const std::optional<std::string>& score_path,
                       const exchange::ReadOptions& options) {
  std::string chosen;
  if (score_path) {
    chosen = score_path->empty() ? *score_path
                                 : native(QFileInfo(qpath(*score_path)).absoluteFilePath());
  } else {
    chosen = dialogs_.open_file(document_.open_request());
    if (chosen.empty()) {
      // Cancelled: nothing to open is no broken file; the user starts from nothing.
      start_new_score(blank_score(TimeSignature{}, 0));
      return true;
    }
  }
  // choose_tune() writes the user's choice into this copy. `options` stays as the caller gave it,
  // so the checks after opening look at what was asked for at the start, not at what was picked in
  // the dialog.
  exchange::ReadOptions asked = options;
  if (!choose_tune(chosen, asked)) {
    start_new_score(blank_score(TimeSignature{}, 0));  // as a cancelled open dialog
    return true;
  }
  if (!open_score(chosen, asked)) return false;
  // As on the command line: a tune or a track of a file that has none is a mistake.
  using Source = Document::Source;
  // What kind of file it is becomes known by reading it, so this test has to follow open_score().
  if (options.tune && document_.source() != Source::abc) {
    dialogs_.message(kTuneOnlyForAbc);
    return false;
  }
  if (options.track && document_.source() != Source::midi) {
    dialogs_.message(kTrackOnlyForMidi);
    return false;
  }
  return true;
}

void frmMain::new_score_command() {
  // Playback stops before the first question, and stays stopped when the user cancels.
  sound_->stop();
  if (!may_discard_changes()) return;
  const std::optional<NewScoreChoice> choice = dialogs_.new_score();
  if (!choice) return;
  Score score = blank_score(choice->time, choice->tonina);
  score.nazev = choice->nazev;
  score.autor = choice->autor;
  start_new_score(std::move(score));
}

// The plain application title marks a score without a file; caption_after_save() looks for exactly
// that.
void frmMain::start_new_score(Score score) {
  document_.start_new(std::move(score));
  setWindowTitle(QString::fromUtf8(kAppTitle));
  // The sounding position refers to the score just replaced, so it is cleared before the new one
  // is drawn.
  picruvy_->set_sounding(std::nullopt);
  redraw();
  select(std::nullopt);
  scroll_->setValue(0);
}

// After the first successful save of a new score the title becomes its file name. A cancelled or
// failed first save leaves the path empty and the title as it is. A title that already names a
// file is not touched here.
void frmMain::caption_after_save() {
  if (windowTitle() == QString::fromUtf8(kAppTitle) && !document_.path().empty())
    setWindowTitle(qpath(document_.path()));
}

bool frmMain::open_score(const std::string& file, const exchange::ReadOptions& options) {
  // On failure the document has already shown its message and kept the old score, so the title and
  // the view stay too.
  if (!document_.open(file, options)) return false;
  setWindowTitle(qpath(document_.path()));
  picruvy_->set_sounding(std::nullopt);
  redraw();
  select(std::nullopt);
  scroll_->setValue(0);
  return true;
}

void frmMain::open_command() {
  const std::string chosen = dialogs_.open_file(document_.open_request());
  if (chosen.empty()) return;  // cancelled
  // The question about unsaved changes comes after the file dialog, so cancelling the dialog asks
  // nothing more.
  if (!may_discard_changes()) return;
  const std::string file = native(QFileInfo(qpath(chosen)).absoluteFilePath());
  exchange::ReadOptions options;
  if (choose_tune(file, options)) open_score(file, options);
}

// Finds out which tune or track of a file to read, and asks when there are at least two. False
// means the user chose none; true lets reading go on, with `options` filled in if something was
// chosen. Tunes come first, and tracks are looked for only when there are none to list. `items`
// and `numbers` run in parallel.
bool frmMain::choose_tune(const std::string& file, exchange::ReadOptions& options) {
  std::vector<std::string> items;
  std::vector<int> numbers;
  if (!options.tune) {
    for (const exchange::AbcTune& tune : exchange::abc_tunes_in(file)) {
      const std::string number = "č. " + std::to_string(tune.number);
      items.push_back(tune.title.empty() ? "Píseň " + number : tune.title + " (" + number + ")");
      numbers.push_back(tune.number);
    }
  }
  const bool tracks = items.empty() && !options.track;
  if (tracks) {
    for (const exchange::MidiTrack& track : exchange::midi_tracks_in(file)) {
      const std::size_t n = track.notes;
      // Czech plural forms: 1 nota, 2 to 4 noty, 0 or 5 and more not.
      const char* notes = n == 1 ? "nota" : n >= 2 && n <= 4 ? "noty" : "not";
      items.push_back("Stopa " + std::to_string(track.number) +
                      (track.name.empty() ? "" : ": " + track.name) + " (" + std::to_string(n) +
                      " " + notes + ")");
      numbers.push_back(track.number);
    }
  }
  // With one item or none there is nothing to choose, and the reader gets the options unchanged.
  if (items.size() < 2) return true;
  const std::optional<std::size_t> chosen =
      dialogs_.choose(tracks ? kTrackPrompt : kTunePrompt, items);
  // For the numbers {1, 2, 2} with the third chosen, tune becomes 2 and tune_repeat 1: one tune
  // numbered 2 is skipped.
  if (!chosen || *chosen >= numbers.size()) return false;
  (tracks ? options.track : options.tune) = numbers[*chosen];
  // A tune book may give two tunes one X: number; the one chosen is told by how many of that
  // number come before it.
  if (!tracks)
    options.tune_repeat = static_cast<std::size_t>(std::count(
        numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(*chosen), numbers[*chosen]));
  return true;
}

// For changes that keep the number and order of the elements, so the same index stays selected.
void frmMain::change_score(const QString& name, Score after) {
  change_score(name, std::move(after), selection());
}

// Records a whole new score as one step. The document compares it with the old one, so edits of a
// few elements go through change_part() instead. As there, the step's callback does the drawing
// when something was recorded.
void frmMain::change_score(const QString& name, Score after, std::optional<std::size_t> selection) {
  if (document_.change(name, std::move(after), this->selection(), selection)) return;
  // Nothing changed: the same score is drawn again.
  redraw();
  select(selection);
}

void frmMain::semitones_command() {
  ask_and_change(kSemitonePrompt, transpose_semitones_answer, [](const Score&, int shift) {
    return utf8("Transpozice o půltóny ") + signed_number(shift);
  });
}

void frmMain::time_signature_command() {
  ask_and_change(kTimeSignaturePrompt, time_signature_answer, [](const Score& after, int) {
    return utf8("Takt ") + QString::number(after.takt) + '/' + QString::number(after.jednotka);
  });
}

void frmMain::key_command() {
  ask_and_change(kKeyPrompt, key_answer, [](const Score& after, int) {
    return utf8("Tónina ") +
           QString::fromUtf8(key_name(after.tonina).data(),
                             static_cast<qsizetype>(key_name(after.tonina).size()));
  });
}

// Keeps the syllable typed so far and ends the typing; without an open editor it does nothing.
// Saving and prompted edits call it first, otherwise they would work on a score that lacks the
// text.
void frmMain::finish_typing() {
  if (syllable_editor_ != nullptr && syllable_editor_->note()) syllable_editor_->finish(true);
}

// The common path of the commands that ask for a value: prompt, edit a copy, show the message if
// there is one, then record the step. The message and the change are independent, so an edit may
// give either or both.
void frmMain::ask_and_change(const char* prompt, AnswerEdit edit,
                             QString (*name)(const Score& after, int answer)) {
  finish_typing();  // the score the answer changes has the syllable
  sound_->stop();   // an edit stops the playback first
  Score after = score();
  // A cancelled box reaches the edit function as an empty answer, and that function decides what
  // it means.
  const std::string answer = dialogs_.input(prompt).value_or("");
  const EditResult result = edit(after, answer);
  if (result.message) dialogs_.message(*result.message);
  if (result.applied) {
    // The step is named after the changed score, so the name has to be made before `after` is
    // moved away.
    const QString step = name(after, read_answer(answer).value);
    change_score(step, std::move(after));
  }
}

// Reads letters_key_ and not the score, so redraw() has to update that field first. In G major the
// F key shows "Nota Fis", and its Ctrl form "Nota Fis před vybranou".
void frmMain::name_note_letters() {
  for (const NoteLetter& letter : note_letters_) {
    const QString name = note_name(letter.place, letters_key_);
    letter.action->setText(utf8(letter.before ? "Nota %1 před vybranou" : "Nota %1").arg(name));
  }
}

// Draws the score after a change. With `change` the view is told what was altered; without it the
// whole score is drawn. A failure to draw is shown as a message, and the document keeps the
// change.
void frmMain::redraw(const ScoreDelta::Change* change) {
  // Every change of the score ends here: what plays is the old score.
  if (sound_) sound_->stop();
  // The note entries are renamed only when the key signature differs from the one they were named
  // for, not after each edit.
  if (score().tonina != letters_key_) {
    letters_key_ = score().tonina;
    name_note_letters();
  }
  const auto failure = change ? picruvy_->draw(score(), *change) : picruvy_->draw(score());
  if (failure) dialogs_.message(*failure);
}

void frmMain::cmdSave_Click() {
  finish_typing();
  // The path is kept for comparison, because saving may move the document to a new file. An empty
  // one means a new score, whose title caption_after_save() sets.
  const std::string before = document_.path();
  document_.save();
  // Saved beside a MusicXML, ABC or MIDI file, the new score file is the one in use now.
  if (!before.empty() && document_.path() != before) setWindowTitle(qpath(document_.path()));
  caption_after_save();
}

void frmMain::cmdSaveAs_Click() {
  finish_typing();
  document_.save_as();
  caption_after_save();
}

void frmMain::transp_Click() {
  // The name takes the bar length from the changed score and not from the typed answer, so it
  // tells what the score now has.
  ask_and_change(kBarLengthPrompt, bar_length_answer, [](const Score& after, int) {
    return utf8("Délka taktu ") + QString::number(after.takt);
  });
}

void frmMain::transpozice_Click() {
  // An answer of 2 names the step "Transpozice +2", and -1 gives "Transpozice -1".
  ask_and_change(kTransposePrompt, transpose_answer, [](const Score&, int shift) {
    return utf8("Transpozice ") + signed_number(shift);
  });
}

}  // namespace ruvy
