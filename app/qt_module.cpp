// The Qt module: the window and the exporters that draw with Qt, behind one C entry point.
#include "app/qt_module.h"

#include <cstdlib>

#include "app/qt_exporters.h"
#include "ui/quiet_qt.h"
#include "ui/startup.h"

namespace ruvy::app {

namespace {

struct NamedExporter {
  std::string_view format;
  ExportWrite write;
};

// A Qt exporter is a row here and a row in exporters.cpp whose writer is through_qt.
constexpr NamedExporter kQtExporters[] = {
    {"png", write_png_export},
    {"svg", write_svg_export},
    {"pdf", write_pdf_export},
};

ExportWrite find_exporter(std::string_view format) {
  for (const auto& row : kQtExporters)
    if (row.format == format) return row.write;
  return nullptr;
}

ExportPrepare no_prepare(std::string_view) { return nullptr; }

// Painting into images needs no application object, and making one (the platform plugin, its
// fonts) costs more than a whole PNG of a melody; an exporter that needs one (fonts, a
// platform) makes it itself.
std::shared_ptr<void> start_qt(int&, char**) {
  silence_qt_messages();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return {};
}

constexpr QtModule kModule{run_window, start_qt, {find_exporter, no_prepare}};

}  // namespace

}  // namespace ruvy::app

extern "C" __attribute__((visibility("default"))) const ruvy::app::QtModule* ruvy_qt_module() {
  return &ruvy::app::kModule;
}
