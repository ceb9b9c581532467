// Opens the real window on a long score, scrolls it from end to end a page at a time, and
// closes it: run under /usr/bin/time -v for the peak memory of the window.
// With --start FILE it opens the window on FILE, paints the first view and ends: the window's
// start, for timing against a bare Qt window; it prints the milliseconds from its start to the
// end of the first paint. --write-mixed N writes the mixed score of N elements
// (bench/big_scores.h) and prints its path, so a measured run does not hold the score twice.
#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/big_scores.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  if (argc > 2 && std::string_view(argv[1]) == "--write-mixed") {
    std::printf("%s\n", ruvy::bench::mixed_score_file(std::strtoul(argv[2], nullptr, 10)).c_str());
    return 0;
  }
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
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    std::printf("first paint after %.1f ms\n", took.count());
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
