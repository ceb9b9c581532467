// Opens the real window on a long score, scrolls it from end to end a page at a time, and
// closes it: run under /usr/bin/time -v for the peak memory of the window.
// With --start FILE it opens the window on FILE, paints the first view and ends: the window's
// start, for timing against a bare Qt window.
#include <QApplication>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/big_scores.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool start_only = argc > 2 && std::string_view(argv[1]) == "--start";
  const std::size_t n = argc > 1 && !start_only ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const std::string path = start_only ? std::string(argv[2]) : ruvy::bench::big_score_file(n);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  ruvy::ScriptedDialogs dialogs;
  ruvy::frmMain window(dialogs, ruvy::bench::app_dir());
  if (!window.start_up(path)) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  window.show();
  if (start_only) {
    window.picruvy()->repaint();
    return 0;
  }
  QScrollBar* bar = window.scroll();
  int pages = 0;
  for (int v = bar->minimum();; v += bar->pageStep()) {
    bar->setValue(std::min(v, bar->maximum()));
    window.picruvy()->repaint();  // paint now, as a person watching would see every page
    ++pages;
    if (v >= bar->maximum()) break;
  }
  window.close();
  std::printf("%zu elements, %d views painted, scroll range %d px\n", n, pages, bar->maximum());
  return 0;
}
