#include "ui/startup.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <iostream>
#include <thread>

#include "cairo/cairo_canvas.h"
#include "render/canvas.h"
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

// Qt reads the list of the system's fonts when it first lays out a text, which on a desktop with
// hundreds of fonts takes longer than all else before the window's first paint. Here that is done
// on a thread of its own while the window is built and the score read: fontconfig's configuration
// from the start, Qt's font database (whose functions are thread-safe) and the fallbacks of the
// buttons' font once the application object is there; the first paint waits for it. cairo,
// which the view paints with, is opened there too.
class FontWarmUp {
 public:
  FontWarmUp() : thread_([this] { run(); }) {}
  ~FontWarmUp() {
    go(false);
    wait();
  }
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

  // The application object is there (or will not be).
  void go(bool application) {
    if (told_) return;
    told_ = true;
    ready_.set_value(application);
  }
  void wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    FcInit();
    // cairo too, which the score's first paint opens.
    try {
      std::uint32_t pixel = 0;
      CairoCanvas warm(&pixel, 1, 1, 4);
    } catch (const RenderError&) {
      // The paint says it.
    }
    if (!ready_.get_future().get()) return;
    QFont buttons = QGuiApplication::font();
    buttons.setPixelSize(11);
    QFontMetrics(buttons).horizontalAdvance(QString::fromUtf8("Uložit jako Zmen delku taktu"));
  }

  std::promise<bool> ready_;
  bool told_ = false;
  std::thread thread_;  // last: it uses the members above
};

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
  FontWarmUp fonts;
  QApplication app(argc, argv);
  fonts.go(true);
  // It uses the application object: done before that goes.
  struct WaitForFonts {
    FontWarmUp& fonts;
    ~WaitForFonts() { fonts.wait(); }
  } wait_for_fonts{fonts};
  QApplication::setApplicationName(QString::fromUtf8(kAppTitle));
  QApplication::setDesktopFileName(QStringLiteral("ruvy"));
  // The program speaks Czech whatever the locale, Qt's file dialogs included.
  QTranslator qt_czech;
  if (qt_czech.load(QStringLiteral("qtbase_cs"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt_czech);

  QtDialogs dialogs;
  // A dialog runs Qt's event loop and lays out its texts while the font thread is still at
  // work; a start with no score (the open dialog first) aborted now and then that way.
  dialogs.before_first_dialog([&fonts] { fonts.wait(); });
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
  fonts.wait();  // the first paint lays out the buttons' texts
  return QApplication::exec();
}

}  // namespace ruvy
