// The layout pass, painting one window-sized view, and the two edits with their redraw.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>

#include "bench/big_scores.h"
#include "cairo/cairo_canvas.h"
#include "render/display_list.h"
#include "render/layout.h"
#include "render/pixels.h"
#include "render/recording_canvas.h"
#include "score/edit.h"

namespace {

// The window's view: an image of 617 x 137 canvas pixels at a device-pixel ratio, and the cairo
// canvas over it, painted as the window paints it (the list's part in view replayed).
struct View {
  explicit View(int ratio)
      : image(ruvy::kWindowWidthPx * ratio, ruvy::kRasterHeightPx * ratio,
              QImage::Format_ARGB32_Premultiplied),
        canvas(reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
               static_cast<int>(image.bytesPerLine())),
        ratio(ratio) {}
  void paint(const ruvy::DisplayList& list, int left_px) {
    image.fill(Qt::white);
    const double left = left_px * ruvy::kRasterTwipsPerPx;
    canvas.set_view(ruvy::View{left, static_cast<double>(ratio)});
    list.replay(canvas, left, left + ruvy::kWindowWidth);
  }
  QImage image;
  ruvy::CairoCanvas canvas;
  int ratio;
};

// One pass on the recording canvas, glyph files read as the window reads them.
void BM_LayoutPass(benchmark::State& state) {
  const ruvy::Score score = ruvy::bench::big_score(state.range(0));
  const std::string dir = ruvy::bench::app_dir();
  for (auto _ : state) {
    state.PauseTiming();
    ruvy::RecordingCanvas canvas;
    state.ResumeTiming();
    benchmark::DoNotOptimize(ruvy::vykresli(canvas, score, dir));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Painting the window's 617 x 137 px view at the start, the middle or the end of the score.
void BM_PaintView(benchmark::State& state) {
  const ruvy::Score score = ruvy::bench::big_score(state.range(0));
  ruvy::DisplayList list;
  ruvy::draw_score(list, score, ruvy::bench::app_dir());
  const int last = std::max(0, ruvy::width_to_px(list.width()) - ruvy::kWindowWidthPx);
  const int left = state.range(1) == 0 ? 0 : state.range(1) == 1 ? last / 2 : last;
  View view(1);
  for (auto _ : state) view.paint(list, left);
  state.SetLabel(state.range(1) == 0 ? "start" : state.range(1) == 1 ? "middle" : "end");
}

// The same view on a screen of device-pixel ratio 1 (the bitmaps) and 2 (the glyphs' vector
// twins), side by side; with `first`, the paint right after a pass, which reads the twins.
void BM_PaintViewAtRatio(benchmark::State& state) {
  const ruvy::Score score = ruvy::bench::big_score(10000);
  const int ratio = static_cast<int>(state.range(0));
  const bool first = state.range(1) != 0;
  ruvy::DisplayList list;
  const std::string dir = ruvy::bench::app_dir();
  ruvy::draw_score(list, score, dir);
  View view(ratio);
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      ruvy::draw_score(list, score, dir);
      view.canvas.begin_pass();
      state.ResumeTiming();
    }
    view.paint(list, 0);
  }
  state.SetLabel(std::string("ratio ") + std::to_string(ratio) + (first ? ", first paint" : ""));
}

void BM_TransposeRedraw(benchmark::State& state) {
  ruvy::Score score = ruvy::bench::big_score(state.range(0));
  ruvy::DisplayList canvas;
  const std::string dir = ruvy::bench::app_dir();
  int k = -1;  // the examples reach "h", the top of the range
  for (auto _ : state) {
    ruvy::EditResult r = ruvy::transpose(score, k);
    if (!r.applied) state.SkipWithError("transposition refused");
    ruvy::draw_score(canvas, score, dir);
    k = -k;  // back and forth, so the range never runs out
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BarLengthRedraw(benchmark::State& state) {
  ruvy::Score score = ruvy::bench::big_score(state.range(0));
  ruvy::DisplayList canvas;
  const std::string dir = ruvy::bench::app_dir();
  int t = 3;
  for (auto _ : state) {
    ruvy::set_bar_length(score, t);
    ruvy::draw_score(canvas, score, dir);
    t = t == 3 ? 5 : 3;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_LayoutPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintView)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintViewAtRatio)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransposeRedraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarLengthRedraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
