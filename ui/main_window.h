#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "score/model.h"
#include "ui/qt_canvas.h"

class QPushButton;
class QScrollBar;

namespace ruvy {

class Dialogs;

inline constexpr char kTransposePrompt[] = "Zadej o kolik se mají ruvy posunout např +5, -1";
inline constexpr char kBarLengthPrompt[] = "Zadej novou délku taktu";

// Shows the part of the canvas that is in view: canvas pixels [offset, offset + width).
class ScoreView : public QWidget {
 public:
  ScoreView(const QtCanvas& canvas, QWidget* parent);
  void set_offset(int px);
  int offset() const { return offset_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QtCanvas& canvas_;
  int offset_ = 0;
};

// The program's one window. It owns the score for the whole run; closing it saves nothing.
class frmMain : public QWidget {
 public:
  // Pixel geometry: the original's twips divided by 15.
  static constexpr int kClientWidth = 617;
  static constexpr int kClientHeight = 189;
  static constexpr int kCanvasHeight = 137;

  frmMain(Dialogs& dialogs, std::string app_dir, QWidget* parent = nullptr);
  ~frmMain() override;

  // Runs before the window is shown: reads `score_path` (or the file chosen in the open dialog
  // when there is none), shows the reader's messages one box each, puts the path into the
  // caption and draws the score. False when the file cannot be used: its message has been
  // shown and the program is to end with exit status 1.
  bool start_up(const std::optional<std::string>& score_path);

  // The four commands, as their buttons run them.
  void cmdSave_Click();
  void cmdSaveAs_Click();
  void transp_Click();
  void transpozice_Click();

  const Score& score() const { return score_; }
  const std::string& path() const { return path_; }
  const QtCanvas& canvas() const { return canvas_; }
  ScoreView* picruvy() const { return picruvy_; }
  QScrollBar* scroll() const { return scroll_; }
  QPushButton* cmdSave() const { return cmdSave_; }
  QPushButton* cmdSaveAs() const { return cmdSaveAs_; }
  QPushButton* transp() const { return transp_; }
  QPushButton* transpozice() const { return transpozice_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void redraw();
  bool save_to(const std::string& path);
  void sync_scroll();

  Dialogs& dialogs_;
  std::string app_dir_;
  Score score_;
  std::string path_;
  QtCanvas canvas_;

  ScoreView* picruvy_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QPushButton* cmdSave_ = nullptr;
  QPushButton* cmdSaveAs_ = nullptr;
  QPushButton* transp_ = nullptr;
  QPushButton* transpozice_ = nullptr;
};

}  // namespace ruvy
