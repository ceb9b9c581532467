#include "app/qt_exporters.h"

#include <QGuiApplication>

#include "render/layout.h"
#include "ui/export.h"
#include "ui/pdf_export.h"
#include "ui/qt_canvas.h"

namespace ruvy::app {

void write_png_export(const cli::ExportJob& job, ByteSink& out) {
  // A picture too wide to write is refused from a pass that keeps nothing, before the drawing.
  const int scale = cli::png_scale(job.options);
  check_png_width(drawn_width(job.score), out.path(), scale);
  QtCanvas canvas;
  draw_score(canvas, job.score, job.app_dir.string());
  write_png(canvas, out, scale);
}

void write_svg_export(const cli::ExportJob& job, ByteSink& out) {
  QtCanvas canvas;
  draw_score(canvas, job.score, job.app_dir.string());
  write_svg(canvas, out);
}

void write_pdf_export(const cli::ExportJob& job, ByteSink& out) {
  // Pages carry text, and Qt's fonts need an application object; it lives until the end.
  if (!QGuiApplication::instance()) {
    static int argc = 1;
    static char name[] = "ruvy-bin";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }
  write_pdf(job.score, cli::page_setup(job.options), job.app_dir.string(), out);
}

}  // namespace ruvy::app
