#include "ui/syllable_editor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "render/pieces.h"
#include "render/pixels.h"
#include "render/song_text.h"
#include "score/edit.h"
#include "ui/main_window.h"

namespace ruvy {

namespace {

constexpr int kMinWidth = 28;
constexpr int kPadding = 8;

// Keys the editor takes before the window's shortcuts see them: everything typed without Ctrl,
// Alt or Meta (letters and digits are note commands there), Esc and the arrows included.
bool editor_key(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  return key.key() < Qt::Key_F1 || key.key() > Qt::Key_F35;
}

}  // namespace

SyllableEditor::SyllableEditor(frmMain& window) : QLineEdit(window.picruvy()), window_(window) {
  setObjectName(QStringLiteral("slabika"));
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  QFont serif(QStringLiteral("Noto Serif"));
  serif.setPixelSize(static_cast<int>(std::lround(kSyllableSize / kRasterTwipsPerPx)));
  setFont(serif);
  QPalette light = palette();
  light.setColor(QPalette::Base, QColor(0xe8, 0xf0, 0xfc));
  setPalette(light);
  hide();
  connect(this, &QLineEdit::textChanged, this, [this] { place(); });
  connect(window_.scroll(), &QScrollBar::valueChanged, this, [this] { place(); });
}

bool SyllableEditor::start(std::size_t element) {
  const Score& score = window_.score();
  if (element >= score.elements.size()) return false;
  if (score.elements[element].is_note == 0 || score.elements[element].delka <= 0) {
    const auto next = verse_note(score, element, 1);
    if (!next) return false;
    element = *next;
  }
  open_on(element);
  return true;
}

void SyllableEditor::open_on(std::size_t element) {
  note_ = element;
  busy_ = true;
  window_.select(element);  // the view follows the note
  const std::string_view syllable = window_.score().elements[element].text.slabika();
  setText(QString::fromUtf8(syllable.data(), static_cast<qsizetype>(syllable.size())));
  selectAll();  // typing replaces what is there, Space keeps it
  place();
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  busy_ = false;
}

void SyllableEditor::finish(bool keep) {
  if (!note_) return;
  busy_ = true;
  if (keep) commit(text());
  note_.reset();
  hide();
  busy_ = false;
  window_.setFocus(Qt::OtherFocusReason);
}

void SyllableEditor::commit(const QString& text) {
  if (!note_ || *note_ >= window_.score().elements.size()) return;
  const std::size_t at = *note_;
  Score part = window_.part_of(at, at + 1);
  const std::string typed = text.toStdString();
  if (!set_syllable(part, 0, typed).applied ||
      part.elements.front() == window_.score().elements[at])
    return;
  const std::string now(part.elements.front().text.slabika());
  const QString name =
      now.empty() ? QString::fromUtf8("Smazání slabiky")
                  : QString::fromUtf8("Slabika „%1“")
                        .arg(QString::fromUtf8(now.data(), static_cast<qsizetype>(now.size())));
  window_.change_part(name, at, at + 1, std::move(part), false, at);
  place();  // the syllable may have moved its note on
}

bool SyllableEditor::go(int direction) {
  if (!note_) return false;
  const auto next = verse_note(window_.score(), *note_, direction);
  if (!next) return false;
  open_on(*next);
  return true;
}

void SyllableEditor::place() {
  if (!note_) return;
  const auto spans = window_.element_spans(*note_);
  const Cut& cut = window_.cut();
  const auto piece = std::find_if(cut.pieces.begin(), cut.pieces.end(),
                                  [this](const Piece& p) { return p.element == *note_; });
  if (spans.empty() || piece == cut.pieces.end()) return;
  const QFontMetrics metrics(font());
  const int width = std::max(kMinWidth, metrics.horizontalAdvance(text()) + kPadding);
  const int height = metrics.height() + 4;
  const double centre = song_mark_centre(*piece) / kRasterTwipsPerPx - window_.scroll()->value();
  const double baseline = kSyllableBaseline / kRasterTwipsPerPx;
  // The text's baseline where the view draws the syllable's.
  const int top = static_cast<int>(std::lround(baseline - metrics.ascent())) - 2;
  setGeometry(static_cast<int>(std::lround(centre - width / 2.0)), top, width, height);
}

bool SyllableEditor::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && note_ &&
      editor_key(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

void SyllableEditor::keyPressEvent(QKeyEvent* event) {
  if (!note_) return QLineEdit::keyPressEvent(event);
  const QString typed = event->text();
  const auto step = [this](int direction) {
    if (!go(direction)) {
      QApplication::beep();
      if (direction > 0) finish(false);
    }
  };
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finish(true);
      return;
    case Qt::Key_Escape:
      finish(false);
      return;
    case Qt::Key_Space:
      busy_ = true;
      commit(text());
      busy_ = false;
      step(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
      return;
    default:
      break;
  }
  if (typed == QLatin1String("-")) {
    const QString word = text().trimmed();
    busy_ = true;
    if (!word.isEmpty()) commit(word.endsWith(QLatin1Char('-')) ? word : word + '-');
    busy_ = false;
    step(1);
    return;
  }
  if (typed == QLatin1String("_")) {
    // "_" alone holds the syllable before over this note; after a syllable, over the next one.
    const QString word = text().trimmed();
    busy_ = true;
    if (!word.isEmpty() && word != QLatin1String("_")) {
      commit(word);
      busy_ = false;
      if (!go(1)) {
        QApplication::beep();
        return finish(false);
      }
      busy_ = true;
    }
    commit(QStringLiteral("_"));
    busy_ = false;
    step(1);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void SyllableEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Clicked away or a dialog opened: what was typed stays.
  if (note_ && !busy_) finish(true);
}

}  // namespace ruvy
