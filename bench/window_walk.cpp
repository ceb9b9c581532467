// Opens the real window on a long score, scrolls it from end to end a page at a time, and
// closes it: run under /usr/bin/time -v for the peak memory of the window.
// With --start FILE it opens the window on FILE, paints the first view and ends: the window's
// start, for timing against a bare Qt window; it prints the milliseconds from its start to the
// end of the first paint, and to the end of the cut the window makes after it. --write-mixed N
// writes the mixed score of N elements (bench/big_scores.h) into $RUVY_BENCH_DIR and prints its
// path, so a measured run does not hold the score twice.
// With --edit FILE it opens the window on FILE, selects the middle element and, in rounds, for
// each kind of edit (pitch, length, dot, insert, delete, repeat, ending, chord) makes it, takes
// it back and does it again (undo, redo), each shown at once, next to a scroll step shown at
// once: the medians in milliseconds and their ratios to the scroll step. --write-song N writes
// the mixed score with a syllable and a chord on every note.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QUndoStack>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/big_scores.h"
#include "score/save_file.h"
#include "score/writer.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the paints of a widget, so a round that painted nothing is seen.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

QAction* command(ruvy::frmMain& window, const char* text) {
  for (QAction* action : window.actions())
    if (action->text() == QString::fromUtf8(text)) return action;
  return nullptr;
}

// One kind of edit: the window command it runs (its menu text), and the answer of the dialog it
// asks, if any.
struct EditKind {
  const char* label;
  const char* command;
  const char* answer;
};

const EditKind kEditKinds[] = {
    {"Up", "O stupeň výš", nullptr},
    {"length", "Čtvrťová s tečkou", nullptr},
    {"dot", "Přidat nebo ubrat tečku", nullptr},
    {"Ins", "Vložit kopii", nullptr},
    {"Shift+Ins", "Vložit kopii před", nullptr},
    {"Del", "Smazat", nullptr},
    {"repeat start", "Začátek repetice", nullptr},
    {"1st ending", "1. volta", nullptr},
    {"chord", "Akord…", "G7"},
};

int edit_rounds(ruvy::frmMain& window, ruvy::ScriptedDialogs& dialogs) {
  const std::size_t middle = window.score().elements.size() / 2;
  // A note, so the step is taken.
  std::size_t chosen = middle;
  while (chosen < window.score().elements.size() && window.score().elements[chosen].is_note == 0)
    ++chosen;
  // The cut finished, as it is a moment after the start: the edits are timed, not the start.
  window.picruvy()->strip_width();
  QScrollBar* bar = window.scroll();
  PaintCounter counter;
  window.picruvy()->installEventFilter(&counter);
  int unpainted = 0;
  const auto timed = [&](std::vector<double>& into, auto&& run) {
    const int before = counter.paints;
    const auto t = Clock::now();
    run();
    window.picruvy()->repaint();
    into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    unpainted += counter.paints == before;
  };
  QUndoStack& history = window.document().undo_stack();
  std::printf("%zu elements, medians in ms (ratio to the scroll step):\n",
              window.score().elements.size());
  for (const EditKind& kind : kEditKinds) {
    QAction* action = command(window, kind.command);
    if (action == nullptr) return 1;
    // A length the chosen note has already would change nothing.
    if (std::string_view(kind.label) == "length" && window.score().elements[chosen].delka == 3)
      action = command(window, "Půlová");
    std::vector<double> edit, undo, redo, scroll;
    for (int round = 0; round < 15; ++round) {
      window.select(chosen);
      window.picruvy()->repaint();
      if (kind.answer != nullptr) dialogs.inputs.push_back(std::string(kind.answer));
      const int steps = history.index();
      timed(edit, [&] { action->trigger(); });
      if (history.index() == steps) {
        std::printf("%s: no step taken\n", kind.label);
        return 1;
      }
      timed(scroll, [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
      timed(undo, [&] { history.undo(); });
      timed(scroll, [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); });
      timed(redo, [&] { history.redo(); });
      timed(scroll, [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
      history.undo();
    }
    const double s = median(scroll);
    std::printf(
        "  %-12s edit %7.2f  undo %7.2f  redo %7.2f  scroll step %.2f  (%.1f / %.1f / %.1f)\n",
        kind.label, median(edit), median(undo), median(redo), s, median(edit) / s, median(undo) / s,
        median(redo) / s);
  }
  if (unpainted > 0) std::printf("%d steps painted nothing\n", unpainted);
  return unpainted > 0 ? 1 : 0;
}

// The mixed score with a syllable under every note and a chord on every element.
std::string song_score_file(std::size_t n) {
  static const char* const kSyllables[] = {"la-", "li", "Há-", "ja", "_", "ví?"};
  static const char* const kChords[] = {"C", "G7", "Ami", "F", "D/Fis", "Emi"};
  ruvy::Score score = ruvy::bench::mixed_score(n);
  for (std::size_t i = 0; i < score.elements.size(); ++i) {
    ruvy::Element& e = score.elements[i];
    if (e.is_note != 0) e.text.set_slabika(kSyllables[i % 6]);
    e.text.set_akord(kChords[i % 6]);
  }
  const std::string path = ruvy::bench::scratch_dir() / ("song-" + std::to_string(n) + ".xml");
  ruvy::save_file(path, ruvy::sestav_xml(score));
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  const bool writes = argc > 2 && (std::string_view(argv[1]) == "--write-mixed" ||
                                   std::string_view(argv[1]) == "--write-song");
  if (writes && qEnvironmentVariableIsEmpty("RUVY_BENCH_DIR")) {
    // Else the file would go with this run's own scratch folder.
    std::fprintf(stderr, "%s: set RUVY_BENCH_DIR to the folder the score is to stay in\n", argv[1]);
    return 2;
  }
  if (argc > 2 && std::string_view(argv[1]) == "--write-song") {
    std::printf("%s\n", song_score_file(std::strtoul(argv[2], nullptr, 10)).c_str());
    return 0;
  }
  if (argc > 2 && std::string_view(argv[1]) == "--write-mixed") {
    std::printf("%s\n", ruvy::bench::mixed_score_file(std::strtoul(argv[2], nullptr, 10)).c_str());
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool start_only = argc > 2 && std::string_view(argv[1]) == "--start";
  const bool edit_only = argc > 2 && std::string_view(argv[1]) == "--edit";
  const bool given = start_only || edit_only;
  const std::size_t n = argc > 1 && !given ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const std::string path = given ? std::string(argv[2]) : ruvy::bench::big_score_file(n);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  ruvy::ScriptedDialogs dialogs;
  ruvy::frmMain window(dialogs, ruvy::bench::app_dir());
  if (!window.start_up(path)) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  window.show();
  // A window paints only once it is exposed.
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  if (edit_only) return edit_rounds(window, dialogs);
  if (start_only) {
    window.picruvy()->repaint();
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    std::printf("first paint after %.1f ms", took.count());
    // The window cuts the rest of a long score after its first paint, between events: its
    // memory is measured with all of it.
    while (window.picruvy()->cutting()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    const std::chrono::duration<double, std::milli> whole =
        std::chrono::steady_clock::now() - started;
    std::printf(", the whole cut after %.1f ms\n", whole.count());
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
