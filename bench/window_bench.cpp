// The window's own paths, through the real window: a transposition shown at once next to a
// scroll step shown at once (on the examples repeated, whose range leaves room for a step), and the
// first paint of a view after a drawing (the glyphs read afresh) next to a later paint of the same
// view. Starting the window is timed from outside by bench/window_start.sh, edits of one note by
// ruvy_window_walk --edit.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QWindow>
#include <chrono>
#include <fstream>
#include <string>

#include "bench/big_scores.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double rss_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096 / (1 << 20);
}

// The window shown on the score file `path`, cut to its end; null when it cannot start.
std::unique_ptr<ruvy::frmMain> shown_window(ruvy::ScriptedDialogs& dialogs,
                                            const std::string& path) {
  auto window = std::make_unique<ruvy::frmMain>(dialogs, ruvy::bench::app_dir());
  if (!window->start_up(path)) return nullptr;
  window->show();
  while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  window->picruvy()->finish_cut();
  return window;
}

// Each iteration transposes by a step and back through the window's button, each shown at once,
// and scrolls a step there and back, each shown at once. After a transposition the rest of a
// long score is cut between events: `rest_ms` is that, which the user does not wait for.
void BM_WindowRedraw(benchmark::State& state) {
  ruvy::ScriptedDialogs dialogs;
  const double before = rss_mb();
  auto window = shown_window(dialogs, ruvy::bench::big_score_file(state.range(0)));
  if (!window) {
    state.SkipWithError("start-up failed");
    return;
  }
  const double window_mb = rss_mb() - before;
  QScrollBar& bar = *window->scroll();
  double transpose_ms = 0, rest_ms = 0, scroll_ms = 0;
  int k = -1;
  for (auto _ : state) {
    dialogs.inputs.push_back(std::to_string(k));
    auto t = Clock::now();
    window->transpozice_Click();
    window->picruvy()->repaint();
    transpose_ms += ms_since(t);
    t = Clock::now();
    window->picruvy()->finish_cut();
    rest_ms += ms_since(t);
    t = Clock::now();
    bar.triggerAction(k > 0 ? QAbstractSlider::SliderSingleStepAdd
                            : QAbstractSlider::SliderSingleStepSub);
    window->picruvy()->repaint();
    scroll_ms += ms_since(t);
    k = -k;
  }
  if (!dialogs.messages.empty()) state.SkipWithError(dialogs.messages.front().c_str());
  const double n = static_cast<double>(state.iterations());
  state.counters["transpose_ms"] = transpose_ms / n;
  state.counters["rest_ms"] = rest_ms / n;
  state.counters["scroll_ms"] = scroll_ms / n;
  state.counters["ratio"] = transpose_ms / scroll_ms;
  state.counters["window_B_per_el"] = window_mb * (1 << 20) / static_cast<double>(state.range(0));
}

// The middle view painted right after a drawing, which reads the glyph files of the new pass,
// next to the same view painted again, which reuses them.
void BM_FirstPaint(benchmark::State& state) {
  ruvy::ScriptedDialogs dialogs;
  auto window = shown_window(dialogs, ruvy::bench::mixed_score_file(state.range(0)));
  if (!window) {
    state.SkipWithError("start-up failed");
    return;
  }
  QScrollBar& bar = *window->scroll();
  bar.setValue(bar.maximum() / 2);
  double first_ms = 0, later_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window->picruvy()->draw(window->score());
    window->picruvy()->finish_cut();
    state.ResumeTiming();
    for (int pass = 0; pass < 2; ++pass) {
      const auto t = Clock::now();
      window->picruvy()->repaint();
      (pass == 0 ? first_ms : later_ms) += ms_since(t);
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_ms"] = first_ms / n;
  state.counters["later_ms"] = later_ms / n;
  state.counters["ratio"] = first_ms / later_ms;
}

}  // namespace

BENCHMARK(BM_WindowRedraw)->Arg(100000)->Arg(1000000)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint)->Arg(100000)->Arg(1000000)->Iterations(4)->Unit(benchmark::kMillisecond);
