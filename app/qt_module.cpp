// The Qt module: the window and the exporters that draw with Qt, behind one C entry point.
#include "app/qt_module.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

// The window's "Exportovat…" offers the command line's formats, in the same order, each written
// as the command line writes it with no options beyond the score's name.
std::vector<ExportFormat> window_formats(std::span<const cli::Exporter> exporters,
                                         const std::filesystem::path& app_dir) {
  std::vector<ExportFormat> formats;
  for (const cli::Exporter& e : exporters) {
    std::string label(e.label);
    if (label.empty()) {
      for (char c : e.format)
        label += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The drawing formats are this module's own.
    const ExportWrite write = e.needs_qt ? find_exporter(e.format) : e.write;
    if (!write) continue;
    ExportFormat format;
    format.filter = label + " (*" + std::string(e.extension) + ")";
    format.extension = std::string(e.extension);
    format.write = [write, app_dir](const Score& score, const std::string& score_path,
                                    ByteSink& out) {
      cli::Options options;
      if (!score_path.empty()) options.score = score_path;
      write(cli::ExportJob{score, options, app_dir}, out);
    };
    formats.push_back(std::move(format));
  }
  return formats;
}

int run_window_with(int& argc, char** argv, const std::string& app_dir,
                    const std::optional<std::string>& score_path,
                    std::span<const cli::Exporter> exporters) {
  return run_window(argc, argv, app_dir, score_path, window_formats(exporters, app_dir));
}

constexpr QtModule kModule{run_window_with, start_qt, {find_exporter, no_prepare}};

}  // namespace

}  // namespace ruvy::app

extern "C" __attribute__((visibility("default"))) const ruvy::app::QtModule* ruvy_qt_module() {
  return &ruvy::app::kModule;
}
