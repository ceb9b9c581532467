// The window's redraw after an edit next to the same pass on a canvas that no window watches,
// and the first paint after a redraw next to a later paint of the same view.
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <fstream>

#include "bench/big_scores.h"
#include "cairo/cairo_canvas.h"
#include "render/display_list.h"
#include "render/layout.h"
#include "render/pixels.h"
#include "score/edit.h"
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

// Each iteration transposes by a step and back: once through the window's button, once on a
// bare canvas with the same pass.
void BM_WindowRedraw(benchmark::State& state) {
  const std::string path = ruvy::bench::big_score_file(state.range(0));
  ruvy::ScriptedDialogs dialogs;
  ruvy::frmMain window(dialogs, ruvy::bench::app_dir());
  if (!window.start_up(path)) {
    state.SkipWithError("start-up failed");
    return;
  }
  window.show();
  ruvy::Score score = window.score();
  const double before = rss_mb();
  ruvy::DisplayList bare;
  ruvy::draw_score(bare, score, ruvy::bench::app_dir());
  const double list_mb = rss_mb() - before;

  double window_ms = 0, bare_ms = 0;
  int k = -1;
  for (auto _ : state) {
    dialogs.inputs.push_back(std::to_string(k));
    auto t = Clock::now();
    window.transpozice_Click();
    window_ms += ms_since(t);
    ruvy::transpose(score, k);
    t = Clock::now();
    ruvy::draw_score(bare, score, ruvy::bench::app_dir());
    bare_ms += ms_since(t);
    k = -k;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["window_ms"] = window_ms / n;
  state.counters["bare_ms"] = bare_ms / n;
  state.counters["ratio"] = window_ms / bare_ms;
  state.counters["list_B_per_el"] =
      static_cast<double>(bare.memory_bytes()) / static_cast<double>(state.range(0));
  state.counters["rss_B_per_el"] = list_mb * (1 << 20) / static_cast<double>(state.range(0));
}

// The first paint of the middle view after a redraw reads the glyphs; a later one reuses them.
// Each is the window's paint: the view replayed from the list onto cairo over the view's image.
void BM_FirstPaint(benchmark::State& state) {
  const ruvy::Score score = ruvy::bench::big_score(state.range(0));
  ruvy::DisplayList list;
  QImage target(ruvy::kWindowWidthPx, ruvy::kRasterHeightPx, QImage::Format_ARGB32_Premultiplied);
  ruvy::CairoCanvas view(reinterpret_cast<std::uint32_t*>(target.bits()), target.width(),
                         target.height(), static_cast<int>(target.bytesPerLine()));
  double first_ms = 0, later_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ruvy::draw_score(list, score, ruvy::bench::app_dir());
    const double left = ruvy::kRasterTwipsPerPx * (ruvy::width_to_px(list.width()) / 2);
    view.begin_pass();
    state.ResumeTiming();
    for (int pass = 0; pass < 2; ++pass) {
      const auto t = Clock::now();
      target.fill(Qt::white);
      view.set_view(ruvy::View{left, 1});
      list.replay(view, left, left + ruvy::kWindowWidth);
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
