#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "app/app_dir.h"
#include "app/cli.h"
#include "app/exporters.h"
#include "cairo/serif_text.h"

#ifndef RUVY_WINDOW_PROGRAM
#define RUVY_WINDOW_PROGRAM "ruvy-window"
#endif

int main(int argc, char** argv) {
  namespace cli = ruvy::cli;
  // Past a file-size limit a write is to fail and be reported, not to end the program.
  std::signal(SIGXFSZ, SIG_IGN);

  const cli::ParseResult parsed = cli::parse_args(argc, argv);
  const cli::Options& options = parsed.options;
  const std::string program = cli::program_name(argc > 0 ? argv[0] : nullptr);
  const auto usage_error = [&program](const std::string& message) {
    std::cerr << program << ": " << message << '\n' << cli::usage_text(program);
    return cli::exit_status::kUsage;
  };
  if (parsed.error) return usage_error(*parsed.error);
  if (options.help) {
    std::cout << cli::help_text(ruvy::app::exporters(), program);
    return cli::exit_status::kOk;
  }
  if (options.version) {
    std::cout << cli::version_text();
    return cli::exit_status::kOk;
  }

  if (options.has_output() && !options.score) return usage_error("chybí PARTITURA");
  // Also the window's run: an option that needs an output is refused without one.
  const cli::PlanResult planned = cli::plan_outputs(options, ruvy::app::exporters());
  if (planned.error) return usage_error(*planned.error);
  if (options.has_output()) {
    // Nothing else in this program uses fontconfig: the text of pages needs no system fonts.
    ruvy::own_fontconfig();
    cli::Environment env;
    if (!options.exports.empty()) {  // the drawing exporters need the glyph images
      const auto app_dir = ruvy::app::find_application_folder(argc > 0 ? argv[0] : "", std::cerr);
      if (!app_dir) return cli::exit_status::kFailed;
      env.app_dir = *app_dir;
    }
    return cli::run_outputs(options, planned.plan, env, std::cerr);
  }

  // The window saves back to the file it opened: standard input is for the command line.
  if (options.score == "-")
    return usage_error(
        "partituru ze standardního vstupu („-“) lze jen uložit nebo exportovat (--save, --export)");

  // No output: the window program in this one's place, with the same arguments.
  const auto app_dir = ruvy::app::find_application_folder(argc > 0 ? argv[0] : "", std::cerr);
  if (!app_dir) return cli::exit_status::kFailed;
  const std::string window = (*app_dir / RUVY_WINDOW_PROGRAM).string();
  execv(window.c_str(), argv);
  std::cerr << "Nelze spustit okno programu " << window << ": " << std::strerror(errno) << '\n';
  return cli::exit_status::kFailed;
}
