#include "ui/main_window.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>

#include "render/canvas.h"
#include "render/layout.h"
#include "score/edit.h"
#include "score/messages.h"
#include "score/reader.h"
#include "score/writer.h"
#include "ui/dialogs.h"
#include "ui/qt_dialogs.h"

namespace ruvy {

namespace {

constexpr int kScrollTop = 144;
constexpr int kScrollHeight = 17;
constexpr int kButtonTop = 168;
constexpr int kButtonHeight = 17;
// A tenth of the window per arrow click, the whole window per page.
constexpr int kSingleStep = (frmMain::kClientWidth + 5) / 10;

QString qpath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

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
      app_dir_(std::move(app_dir)) {
  setWindowTitle(QString::fromUtf8(kAppTitle));
  setFixedSize(kClientWidth, kClientHeight);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  picruvy_ = new ScoreView(canvas_, this);
  picruvy_->setObjectName(QStringLiteral("picruvy"));
  picruvy_->setGeometry(0, 0, kClientWidth, kCanvasHeight);

  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setObjectName(QStringLiteral("scroll"));
  scroll_->setGeometry(0, kScrollTop, kClientWidth, kScrollHeight);
  scroll_->setSingleStep(kSingleStep);
  scroll_->setPageStep(kClientWidth);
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
    connect(button, &QPushButton::clicked, this, row.click);
    *row.button = button;
  }

  canvas_.set_on_change([this] {
    sync_scroll();
    picruvy_->update();
  });
}

frmMain::~frmMain() { canvas_.set_on_change(nullptr); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picruvy_ && event->type() == QEvent::Wheel) {
    QApplication::sendEvent(scroll_, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool frmMain::start_up(const std::optional<std::string>& score_path) {
  std::string chosen;
  if (score_path) {
    chosen =
        score_path->empty()
            ? *score_path
            : QFile::encodeName(QFileInfo(qpath(*score_path)).absoluteFilePath()).toStdString();
  } else {
    chosen = dialogs_.open_file();
  }

  ReadResult read = nacti(chosen);
  for (const std::string& message : read.messages) dialogs_.message(message);
  if (!read.ok()) {
    dialogs_.message(*read.error);
    return false;
  }
  score_ = std::move(read.score);
  path_ = std::move(chosen);
  setWindowTitle(qpath(path_));
  redraw();
  return true;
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
  const std::string text = sestav_xml(score_);
  QSaveFile file(qpath(path));
  const bool saved = !path.empty() && file.open(QIODevice::WriteOnly) &&
                     file.write(text.data(), static_cast<qint64>(text.size())) ==
                         static_cast<qint64>(text.size()) &&
                     file.commit();
  if (!saved) {
    if (file.isOpen()) file.cancelWriting();
    dialogs_.message(std::string(msg::kCannotSave) + path);
  }
  return saved;
}

void frmMain::cmdSave_Click() {
  dialogs_.message(sestav_xml(score_));
  save_to(path_);
}

void frmMain::cmdSaveAs_Click() {
  const std::string chosen = dialogs_.save_file();
  if (chosen.empty()) return;  // cancelled: nothing saved, nothing changed
  if (save_to(chosen)) path_ = chosen;
}

void frmMain::transp_Click() {
  const EditResult result =
      bar_length_answer(score_, dialogs_.input(kBarLengthPrompt).value_or(""));
  if (result.message) dialogs_.message(*result.message);
  if (result.applied) redraw();
}

void frmMain::transpozice_Click() {
  const EditResult result = transpose_answer(score_, dialogs_.input(kTransposePrompt).value_or(""));
  if (result.message) dialogs_.message(*result.message);
  if (result.applied) redraw();
}

}  // namespace ruvy
