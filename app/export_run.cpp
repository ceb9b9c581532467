#include "app/export_run.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "app/app_dir.h"
#include "render/layout.h"
#include "score/writer.h"
#include "ui/export.h"
#include "ui/qt_canvas.h"

namespace ruvy::cli {

bool export_format_known(const Options& options) {
  return options.export_path && image_format_for(*options.export_path).has_value();
}

int run_export(const Options& options, int& argc, char** argv, std::ostream& err) {
  const std::optional<Score> score = load_and_edit(options, err);
  if (!score) return exit_status::kFailed;
  try {
    if (options.save) write_file_atomic(*options.save, sestav_xml(*score));
  } catch (const SaveError& e) {
    err << e.what() << '\n';
    return exit_status::kFailed;
  }

  const auto app_dir = app::find_application_folder(argc > 0 ? argv[0] : "", err);
  if (!app_dir) return exit_status::kFailed;

  // Painting needs a Qt application but no screen.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QGuiApplication> qt;
  if (!QGuiApplication::instance()) qt = std::make_unique<QGuiApplication>(argc, argv);

  QtCanvas canvas;
  try {
    draw_score(canvas, *score, app_dir->string());
    export_image(canvas, *options.export_path);
  } catch (const RenderError& e) {
    err << e.what() << '\n';
    return exit_status::kFailed;
  } catch (const ExportError& e) {
    err << e.what() << '\n';
    return exit_status::kFailed;
  }
  return exit_status::kOk;
}

}  // namespace ruvy::cli
