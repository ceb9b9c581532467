#pragma once

#include <QAction>
#include <QTest>
#include <memory>
#include <string>

#include "tests/support/scripted_dialogs.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_window.h"

namespace ruvy::testing {

// The window on a score file, shown and active, so its shortcuts take the keys sent to it.
class WindowTest : public UiTest {
 protected:
  void open(const std::string& children, const std::string& name = "score.xml") {
    file_ = write_score(name, score_xml(children));
    window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
    ASSERT_TRUE(window_->start_up(file_.string()));
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  void key(QKeyCombination combination) {
    const Qt::Key k = combination.key();
    if (k > 0xff && k < 0x1000000) {
      // A letter beyond Latin-1 (a Czech keyboard's ě, č ...): QTest cannot spell it itself.
      QTest::sendKeyEvent(QTest::Click, window_.get(), k, QString(QChar(k)).toLower(),
                          combination.keyboardModifiers());
      return;
    }
    QTest::keyClick(window_.get(), k, combination.keyboardModifiers());
  }

  // The window's command with this text, or null.
  QAction* command(const std::string& text) const {
    for (const auto& [submenu, action] : window_->commands())
      if (action->text().toStdString() == text) return action;
    return nullptr;
  }

  ScriptedDialogs dialogs_;
  std::filesystem::path file_;
  std::unique_ptr<frmMain> window_;
};

}  // namespace ruvy::testing
