#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "score/model.h"

namespace ruvy::cli {

namespace exit_status {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;  // unreadable score, refused edit, file not written
inline constexpr int kUsage = 2;
}  // namespace exit_status

// What the command line asks for. Option values are kept as typed: the edits read them with the
// same rules as the answers typed into the window's input boxes.
struct Options {
  std::optional<std::string> transpose;    // --transpose K
  std::optional<std::string> bar_length;   // --bar-length T
  std::optional<std::string> save;         // --save FILE
  std::optional<std::string> export_path;  // --export OUT (.png or .svg)
  std::optional<std::string> score;        // SCORE
  bool help = false;
  bool version = false;
};

struct ParseResult {
  Options options;
  std::optional<std::string> error;  // a usage error, shown before the usage line
};

// `args` without the program name. --help and --version end the parsing where they stand.
ParseResult parse_args(std::span<const std::string_view> args);
ParseResult parse_args(int argc, const char* const* argv);

std::string usage_text();  // one line, plus a pointer to --help
std::string help_text();
std::string version_text();

// Reads the score and applies --transpose, then --bar-length, each as its button would. Every
// message goes to `err`, one line each. Empty when the run must end with kFailed.
std::optional<Score> load_and_edit(const Options& options, std::ostream& err);

// The whole --save run: load_and_edit, then the atomic write. Returns the exit status.
int run_save(const Options& options, std::ostream& err);

}  // namespace ruvy::cli
