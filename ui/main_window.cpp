#include "ui/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUrl>

#include "exchange/read_any.h"
#include "render/canvas.h"
#include "render/layout.h"
#include "score/edit.h"
#include "score/messages.h"
#include "score/reader.h"
#include "score/save_file.h"
#include "score/writer.h"
#include "ui/dialogs.h"
#include "ui/qt_dialogs.h"

namespace ruvy {

namespace {

// The open dialogs show every file the program reads.
FileRequest for_opening(FileRequest request) {
  request.filters.front() = kOpenFilter;
  return request;
}

constexpr int kScrollTop = 144;
constexpr int kScrollHeight = 17;
constexpr int kButtonTop = 168;
constexpr int kButtonHeight = 17;
// A tenth of the window per arrow click, the window less the overlap per page.
constexpr int kSingleStep = (frmMain::kClientWidth + 5) / 10;
constexpr int kPageStep = frmMain::kClientWidth - frmMain::kPageOverlap;

QString qpath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// The first local file among dropped data; empty when there is none.
QString dropped_file(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString utf8(const char* text) { return QString::fromUtf8(text); }

// "+2", "-1", "0": the way a shift is typed into the input box.
QString signed_number(int k) { return k > 0 ? QStringLiteral("+%1").arg(k) : QString::number(k); }

}  // namespace

// One step of the undo history: the score before and after.
class frmMain::ScoreChange : public QUndoCommand {
 public:
  ScoreChange(frmMain& window, const QString& name, Score before, Score after)
      : QUndoCommand(name), window_(window), before_(std::move(before)), after_(std::move(after)) {}
  void undo() override { window_.set_score(before_); }
  void redo() override { window_.set_score(after_); }

 private:
  frmMain& window_;
  Score before_;
  Score after_;
};

namespace {}  // namespace

ScoreView::ScoreView(const QtCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the canvas paints its own white background
}

void ScoreView::set_offset(int px) {
  if (px == offset_) return;
  offset_ = px;
  update();
}

void ScoreView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);  // beyond the canvas's right end, if ever in view
  painter.translate(-offset_, 0);
  canvas_.paint(painter, QRect(offset_, 0, width(), height()));
}

frmMain::frmMain(Dialogs& dialogs, std::string app_dir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      app_dir_(std::move(app_dir)),
      undo_(std::make_unique<QUndoStack>()) {
  setWindowTitle(QString::fromUtf8(kAppTitle));
  setFixedSize(kClientWidth, kClientHeight);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  picruvy_ = new ScoreView(canvas_, this);
  picruvy_->setObjectName(QStringLiteral("picruvy"));
  picruvy_->setGeometry(0, 0, kClientWidth, kCanvasHeight);
  picruvy_->setToolTip(utf8(kScoreTooltip));

  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setObjectName(QStringLiteral("scroll"));
  scroll_->setGeometry(0, kScrollTop, kClientWidth, kScrollHeight);
  scroll_->setSingleStep(kSingleStep);
  scroll_->setPageStep(kPageStep);
  scroll_->setRange(0, 0);
  connect(scroll_, &QScrollBar::valueChanged, picruvy_, &ScoreView::set_offset);
  picruvy_->installEventFilter(this);  // the mouse wheel over the score scrolls along it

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

  canvas_.set_on_change([this] {
    sync_scroll();
    picruvy_->update();
  });
}

frmMain::~frmMain() {
  canvas_.set_on_change(nullptr);
  // Its commands and signals refer to the window.
  undo_->disconnect(this);
  undo_.reset();
}

void frmMain::add_commands() {
  struct CommandRow {
    const char* text;
    const char* keys;  // portable key names, "; " between several
    void (frmMain::*run)();
  };
  const CommandRow rows[] = {
      {"Otevřít…", "Ctrl+O", &frmMain::open_command},
      {"Uložit", "Ctrl+S", &frmMain::cmdSave_Click},
      {"Uložit jako…", "Ctrl+Shift+S", &frmMain::cmdSaveAs_Click},
      {nullptr, nullptr, nullptr},
      {"Transpozice…", "Ctrl+T", &frmMain::transpozice_Click},
      {"Změnit délku taktu…", "Ctrl+B", &frmMain::transp_Click},
  };
  for (const CommandRow& row : rows) {
    if (row.text == nullptr) {
      add_menu_separator();
      continue;
    }
    add_command(utf8(row.text), QKeySequence::listFromString(QString::fromLatin1(row.keys)),
                [this, run = row.run] { (this->*run)(); });
  }

  // Undo and redo carry the name of the step they take back or do again.
  add_menu_separator();
  QAction* undo =
      add_command(utf8("Zpět"), QKeySequence::listFromString("Ctrl+Z"), [this] { undo_->undo(); });
  QAction* redo = add_command(utf8("Znovu"), QKeySequence::listFromString("Ctrl+Shift+Z; Ctrl+Y"),
                              [this] { undo_->redo(); });
  const auto name_undo = [undo, redo, this] {
    const QString u = undo_->undoText(), r = undo_->redoText();
    undo->setText(u.isEmpty() ? utf8("Zpět") : utf8("Zpět: ") + u);
    redo->setText(r.isEmpty() ? utf8("Znovu") : utf8("Znovu: ") + r);
    undo->setEnabled(undo_->canUndo());
    redo->setEnabled(undo_->canRedo());
  };
  connect(undo_.get(), &QUndoStack::indexChanged, this, name_undo);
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
    add_command(
        utf8(row.text), QKeySequence::listFromString(QString::fromLatin1(row.keys)),
        [this, action = row.action] { scroll_->triggerAction(action); }, utf8("Posun"));
  }

  add_menu_separator();
  add_command(utf8("Nápověda"), {QKeySequence(Qt::Key_F1)}, [this] { show_help(); });
  add_command(utf8("Zavřít"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { close(); });
}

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
  commands_.emplace_back(QString(), separator);
}

std::unique_ptr<QMenu> frmMain::make_context_menu() {
  auto menu = std::make_unique<QMenu>(this);
  std::vector<std::pair<QString, QMenu*>> submenus;
  for (const auto& [submenu, action] : commands_) {
    if (submenu.isEmpty()) {
      menu->addAction(action);
      continue;
    }
    auto known = std::find_if(submenus.begin(), submenus.end(),
                              [&](const auto& entry) { return entry.first == submenu; });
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
  QString text = utf8(
      "Ruvy zobrazí a upraví jednu melodii v houslovém klíči.\n"
      "Všechny příkazy najdete v nabídce, která se otevře pravým tlačítkem myši nad notami.\n"
      "\n");
  QString group;
  for (const auto& [submenu, action] : commands_) {
    if (action->isSeparator()) continue;
    if (submenu != group) {
      group = submenu;
      if (!group.isEmpty()) text += QStringLiteral("\n") + group + QStringLiteral(":\n");
    }
    QString entry = action->text();
    entry.remove(QChar(0x2026));  // the "…" of an entry that asks first
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
      keys << key.toString(QKeySequence::NativeText);
    text += QStringLiteral("  ") + keys.join(QStringLiteral(", ")).leftJustified(18) + entry +
            QStringLiteral("\n");
  }
  return text;
}

void frmMain::show_help() { dialogs_.message(help_text().toStdString()); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched != picruvy_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel:  // the mouse wheel, with Shift too, scrolls along the score
      QApplication::sendEvent(scroll_, event);
      return true;
    case QEvent::ContextMenu: {
      auto* context = static_cast<QContextMenuEvent*>(event);
      make_context_menu()->exec(context->globalPos());
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (may_discard_changes()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!dropped_file(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
  const QString file = dropped_file(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  if (may_discard_changes()) open_score(native(QFileInfo(file).absoluteFilePath()));
}

bool frmMain::has_unsaved_changes() const { return !undo_->isClean(); }

bool frmMain::may_discard_changes() {
  if (!has_unsaved_changes()) return true;
  switch (dialogs_.ask_save(kSaveQuestion)) {
    case SaveChoice::Save:
      return save_in_place();
    case SaveChoice::Discard:
      return true;
    case SaveChoice::Cancel:
      return false;
  }
  return false;
}

bool frmMain::start_up(const std::optional<std::string>& score_path) {
  std::string chosen;
  if (score_path) {
    chosen = score_path->empty() ? *score_path
                                 : native(QFileInfo(qpath(*score_path)).absoluteFilePath());
  } else {
    chosen = dialogs_.open_file(for_opening(file_request()));
  }
  return open_score(chosen);
}

bool frmMain::open_score(const std::string& file) {
  exchange::Opened opened = exchange::read_any(file);
  ReadResult& read = opened.read;
  for (const std::string& message : read.messages) dialogs_.message(message);
  if (!read.ok()) {
    dialogs_.message(*read.error);
    return false;
  }
  undo_->clear();
  path_ = file;
  from_musicxml_ = opened.format == exchange::Format::musicxml;
  setWindowTitle(qpath(path_));
  set_score(read.score);
  scroll_->setValue(0);
  return true;
}

void frmMain::open_command() {
  const std::string chosen = dialogs_.open_file(for_opening(file_request()));
  if (chosen.empty()) return;  // cancelled
  if (!may_discard_changes()) return;
  open_score(native(QFileInfo(qpath(chosen)).absoluteFilePath()));
}

FileRequest frmMain::file_request() const {
  FileRequest request;
  request.filters = {kScoreFilter, kAllFilesFilter};
  request.suffix = "xml";
  if (!path_.empty()) {
    // A score read from MusicXML is offered under the name Uložit would give it, never over
    // the MusicXML file.
    const QFileInfo current(qpath(from_musicxml_ ? exchange::skladba_path_beside(path_) : path_));
    request.folder = native(current.absolutePath());
    request.name = native(current.fileName());
  }
  return request;
}

void frmMain::set_score(const Score& score) {
  score_ = score;
  redraw();
}

void frmMain::change_score(const QString& name, Score after) {
  if (after == score_) {
    redraw();
    return;
  }
  undo_->push(new ScoreChange(*this, name, score_, std::move(after)));
}

void frmMain::redraw() {
  try {
    draw_score(canvas_, score_, app_dir_);
  } catch (const RenderError& error) {
    // What was drawn before the error stays in view.
    dialogs_.message(error.what());
  }
}

void frmMain::sync_scroll() {
  const int top = std::max(0, canvas_.size_px().width() - kClientWidth);
  if (scroll_->maximum() != top) scroll_->setRange(0, top);
}

bool frmMain::save_to(const std::string& path) {
  try {
    save_file(path, sestav_xml(score_));
  } catch (const SaveError& error) {
    dialogs_.message(error.what());
    return false;
  }
  undo_->setClean();
  return true;
}

bool frmMain::save_in_place() {
  if (!from_musicxml_) return save_to(path_);
  const std::string beside = exchange::skladba_path_beside(path_);
  if (!save_to(beside)) return false;
  from_musicxml_ = false;
  path_ = beside;
  dialogs_.message(kSavedBeside + path_ + kSavedBesideEnd);
  return true;
}

void frmMain::cmdSave_Click() {
  dialogs_.message(sestav_xml(score_));
  save_in_place();
}

void frmMain::cmdSaveAs_Click() {
  FileRequest request = file_request();
  std::string chosen = dialogs_.save_file(request);
  if (chosen.empty()) return;  // cancelled: nothing saved, nothing changed
  if (QFileInfo(qpath(chosen)).suffix().isEmpty()) chosen += "." + request.suffix;
  if (save_to(chosen)) {
    path_ = chosen;
    from_musicxml_ = false;
  }
}

void frmMain::transp_Click() {
  Score after = score_;
  const std::string answer = dialogs_.input(kBarLengthPrompt).value_or("");
  const EditResult result = bar_length_answer(after, answer);
  if (result.message) dialogs_.message(*result.message);
  if (result.applied)
    change_score(utf8("Délka taktu ") + QString::number(after.takt), std::move(after));
}

void frmMain::transpozice_Click() {
  Score after = score_;
  const std::string answer = dialogs_.input(kTransposePrompt).value_or("");
  const EditResult result = transpose_answer(after, answer);
  if (result.message) dialogs_.message(*result.message);
  if (result.applied) {
    const Answer shift = read_answer(answer);
    change_score(utf8("Transpozice ") + signed_number(shift.value), std::move(after));
  }
}

}  // namespace ruvy
