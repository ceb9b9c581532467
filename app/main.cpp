#include <iostream>

#include "app/app_dir.h"
#include "app/cli.h"
#include "app/export_run.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  namespace cli = ruvy::cli;
  const cli::ParseResult parsed = cli::parse_args(argc, argv);
  const cli::Options& options = parsed.options;
  if (parsed.error) {
    std::cerr << "ruvy-bin: " << *parsed.error << '\n' << cli::usage_text();
    return cli::exit_status::kUsage;
  }
  if (options.help) {
    std::cout << cli::help_text();
    return cli::exit_status::kOk;
  }
  if (options.version) {
    std::cout << cli::version_text();
    return cli::exit_status::kOk;
  }
  if (options.export_path && options.score) {
    if (!cli::export_format_known(options)) {
      std::cerr << "ruvy-bin: obrázek musí mít příponu .png nebo .svg: " << *options.export_path
                << '\n'
                << cli::usage_text();
      return cli::exit_status::kUsage;
    }
    return cli::run_export(options, argc, argv, std::cerr);
  }
  if (options.save && options.score) return cli::run_save(options, std::cerr);

  if (options.transpose || options.bar_length || options.save || options.export_path) {
    std::cerr << cli::usage_text();
    return cli::exit_status::kUsage;
  }

  // No output option: the window, on SCORE or on the file chosen in the open dialog.
  const auto app_dir = ruvy::app::find_application_folder(argc > 0 ? argv[0] : "", std::cerr);
  if (!app_dir) return cli::exit_status::kFailed;
  return ruvy::run_window(argc, argv, app_dir->string(), options.score);
}
