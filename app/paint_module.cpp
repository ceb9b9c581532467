// The paint module: the exporters that draw with Qt, for the command line. It needs Qt's
// core and painting libraries but not the window's (widgets, printing), so a PNG loads less.
#include "app/qt_exporters.h"

namespace ruvy::app {
namespace {

constexpr PaintModule kModule{start_qt, find_qt_exporter};

}  // namespace
}  // namespace ruvy::app

extern "C" __attribute__((visibility("default"))) const ruvy::app::PaintModule*
ruvy_paint_module() {
  return &ruvy::app::kModule;
}
