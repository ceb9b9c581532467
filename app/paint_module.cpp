// The paint module: only the exporters that draw with Qt, for the command line. It needs Qt's
// core and painting libraries but not the window's (widgets, printing), so a PNG loads less.
#include "app/qt_exporters.h"

namespace ruvy::app {
namespace {

constexpr QtModule kModule{nullptr, start_qt, {find_qt_exporter, no_qt_prepare}};

}  // namespace
}  // namespace ruvy::app

extern "C" __attribute__((visibility("default"))) const ruvy::app::QtModule* ruvy_qt_module() {
  return &ruvy::app::kModule;
}
