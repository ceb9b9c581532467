// The window module: the window (and its own copy of the exporters that draw with Qt), behind
// one C entry point.
#include "app/qt_module.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/qt_exporters.h"
#include "ui/startup.h"

namespace ruvy::app {

namespace {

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
    // The drawing formats are this module's own: Qt is loaded in the window anyway.
    const ExportWrite own = find_qt_exporter(e.format);
    const ExportWrite write = own ? own : e.write;
    if (!write) continue;
    ExportFormat format;
    format.filter = label + " (*" + std::string(e.extension) + ")";
    format.extension = std::string(e.extension);
    format.write = [write, app_dir](const Score& score, const std::string& score_path,
                                    ByteSink& out) {
      const cli::ExportSettings settings = cli::default_settings(score_path);
      write(cli::ExportJob{score, settings, app_dir}, out);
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

constexpr QtModule kModule{run_window_with, start_qt, {find_qt_exporter, no_qt_prepare}};

}  // namespace

}  // namespace ruvy::app

extern "C" __attribute__((visibility("default"))) const ruvy::app::QtModule* ruvy_qt_module() {
  return &ruvy::app::kModule;
}
