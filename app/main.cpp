#include <iostream>

#include "app/cli.h"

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
  if (options.save && options.score) return cli::run_save(options, std::cerr);

  // Without an output option the score will open in the window; until then, the usage.
  std::cerr << cli::usage_text();
  return cli::exit_status::kUsage;
}
