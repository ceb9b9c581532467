#include "app/qt_exporters.h"

#include <QGuiApplication>
#include <cstdlib>

#include "app/exporters.h"
#include "render/layout.h"
#include "ui/export.h"
#include "ui/pdf_export.h"
#include "ui/qt_canvas.h"
#include "ui/quiet_qt.h"

namespace ruvy::app {

void write_png_export(const cli::ExportJob& job, ByteSink& out) {
  // A picture too wide to write is refused from a pass that keeps nothing, before the drawing.
  check_png_width(drawn_width(job.score), out.path());
  QtCanvas canvas;
  draw_score(canvas, job.score, job.app_dir.string());
  write_png(canvas, out);
}

void write_svg_export(const cli::ExportJob& job, ByteSink& out) {
  QtCanvas canvas;
  draw_score(canvas, job.score, job.app_dir.string());
  write_svg(canvas, out);
}

void write_pdf_export(const cli::ExportJob& job, ByteSink& out) {
  write_pdf(job.score, cli::page_setup(job.options), job.app_dir.string(), out);
}

std::shared_ptr<void> start_qt(int& argc, char** argv) {
  silence_qt_messages();
  // Painting needs a Qt application but no screen.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (QGuiApplication::instance()) return {};
  return std::make_shared<QGuiApplication>(argc, argv);
}

}  // namespace ruvy::app
