#include "ui/startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>
#include <iostream>

#include "ui/main_window.h"
#include "ui/qt_dialogs.h"
#include "ui/quiet_qt.h"
#include "ui/sound_control.h"

namespace ruvy {

namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

QIcon application_icon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icon/%1x%1/apps/ruvy.png").arg(size), QSize(size, size));
  return icon;
}

bool has_display() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

int run_window(int& argc, char** argv, const std::string& app_dir,
               const std::optional<std::string>& score_path,
               std::vector<ExportFormat> export_formats, const exchange::ReadOptions& options) {
  if (!has_display()) {
    // Qt would abort with a message of its own about platform plugins.
    std::cerr << kNoDisplay << '\n';
    return 1;
  }
  silence_qt_messages();
  keep_no_settings();
  // Fonts are read on the main thread only: with fontconfig and Qt's font database also at work
  // on a thread of their own during the start, the window aborted now and then under load.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kAppTitle));
  QApplication::setDesktopFileName(QStringLiteral("ruvy"));
  // The program speaks Czech whatever the locale, Qt's file dialogs included.
  QTranslator qt_czech;
  if (qt_czech.load(QStringLiteral("qtbase_cs"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt_czech);

  QtDialogs dialogs;
  frmMain window(dialogs, app_dir);
  // The icon's pictures are read when it is first shown; with a score to show that waits until
  // the score's first paint is on the screen, else the open dialog has it.
  const auto icon = [] { QApplication::setWindowIcon(application_icon()); };
  if (score_path)
    window.picruvy()->after_next_paint([icon] { QTimer::singleShot(0, icon); });
  else
    icon();
  window.set_export_formats(std::move(export_formats));
  if (!window.start_up(score_path, options)) return 1;
  dialogs.set_parent(&window);
  window.sound().prepare();
  window.show();
  return QApplication::exec();
}

}  // namespace ruvy
