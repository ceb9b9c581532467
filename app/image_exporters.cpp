#include "app/image_exporters.h"

#include <new>

#include "app/modules.h"
#include "png/grey_png.h"
#include "render/grey_canvas.h"
#include "render/layout.h"

namespace ruvy::app {

namespace {

constexpr char kPng[] = "png";

void through_paint_module(const cli::ExportJob& job, ByteSink& out) {
  start_paint_module(job.app_dir);
  through_qt<kPng>(job, out);
}

}  // namespace

void write_grey_png_export(const cli::ExportJob& job, ByteSink& out) {
  const int scale = job.settings.png_scale;
  if (scale != 1) return through_paint_module(job, out);
  // A picture too wide to write is refused from a pass that keeps nothing, before the drawing.
  const double width = drawn_width(job.score);
  check_png_width(width, out.path());
  try {
    GreyCanvas canvas(width);
    draw_score(canvas, job.score, job.app_dir.string());
    write_grey_png(canvas.image(), kScreenDotsPerMeter, out);
  } catch (const RasterUnsupported&) {
    // Thrown while drawing, before any byte is written.
    through_paint_module(job, out);
  } catch (const std::bad_alloc&) {
    throw ExportError(cannot_save_image(out.path()) + ": na obrázek není dost paměti.");
  }
}

}  // namespace ruvy::app
