#include <iostream>

#include "app/cli.h"
#include "app/export_run.h"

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

  // Without an output option the score will open in the window; until then, the usage.
  std::cerr << cli::usage_text();
  return cli::exit_status::kUsage;
}
