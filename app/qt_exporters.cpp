#include "app/qt_exporters.h"

#include <cstdlib>

#include "render/layout.h"
#include "ui/export.h"
#include "ui/qt_canvas.h"
#include "ui/quiet_qt.h"

namespace ruvy::app {

void write_png_export(const cli::ExportJob& job, ByteSink& out) {
  // A picture too wide to write is refused from a pass that keeps nothing, before the drawing.
  const int scale = job.settings.png_scale;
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

namespace {

struct NamedExporter {
  std::string_view format;
  ExportWrite write;
};

// A Qt exporter is a row here and a row in exporters.cpp whose writer is through_qt.
constexpr NamedExporter kQtExporters[] = {
    {"png", write_png_export},
    {"svg", write_svg_export},
};

}  // namespace

ExportWrite find_qt_exporter(std::string_view format) {
  for (const auto& row : kQtExporters)
    if (row.format == format) return row.write;
  return nullptr;
}

// Painting into images needs no application object, and making one (the platform plugin, its
// fonts) costs more than a whole PNG of a melody; an exporter that needs one (fonts, a
// platform) makes it itself.
std::shared_ptr<void> start_qt(int&, char**) {
  silence_qt_messages();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return {};
}

}  // namespace ruvy::app
