#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/pages.h"
#include "score/model.h"
#include "score/save_file.h"
#include "sound/notes.h"

namespace ruvy::cli {

namespace exit_status {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;  // unreadable score, refused edit, file not written
inline constexpr int kUsage = 2;
}  // namespace exit_status

// What the command line asks for, each value read and checked once, by the table of options
// (kOptions, cli.cpp). The edits' answers are kept as typed: they are read with the same rules as
// the answers typed into the window's input boxes, and refused with the same messages.
//
// A new option is a field here and a row in kOptions, which also carries its line of --help,
// its value's type and range, and the outputs it applies to.
struct Options {
  std::optional<std::string> transpose;   // --transpose K
  std::optional<std::string> semitones;   // --transpose-semitones N
  std::optional<std::string> bar_length;  // --bar-length T
  std::optional<std::string> save;        // --save FILE
  std::vector<std::string> exports;       // --export OUT, as often as wanted
  std::optional<std::string> format;      // --format NAME, for --export -
  std::optional<Paper> paper;             // --paper a4|letter, for pages (PDF)
  std::optional<double> staff_size;       // --staff-size MM, a staff space, for pages (PDF)
  std::optional<int> tempo;               // --tempo BPM
  std::optional<int> instrument;          // --instrument N, a General MIDI program
  std::optional<std::string> soundfont;   // --soundfont FILE
  std::optional<int> scale;               // --scale S, PNG magnification
  std::optional<int> tune;                // --tune N, the X: number of an ABC tune
  std::optional<int> track;               // --track N, of a MIDI score
  std::optional<std::string> score;       // SCORE; "-" is standard input
  bool accompaniment = false;             // --accompaniment: the chords played under the melody
  bool help = false;
  bool version = false;

  bool has_output() const { return save.has_value() || !exports.empty(); }
};

// What the exporters take: the settings of the outputs, with their defaults filled in. The window's
// export writes with the defaults and the score's title.
struct ExportSettings {
  int png_scale = 1;
  PageSetup pages;           // the title is the score's
  std::optional<int> tempo;  // --tempo; none: the score's own (score_tempo)
  int program = kDefaultProgram;
  bool accompaniment = false;            // the chords under the melody, in .wav and .mid
  std::optional<std::string> soundfont;  // none: the standard places
  std::string title;                     // the score's file name; empty for standard input
};

ExportSettings export_settings(const Options& options);
// The settings of a run with no options, for the score read from `score_path`.
ExportSettings default_settings(const std::string& score_path);

// What an exporter gets: the edited score and the settings of the run.
struct ExportJob {
  const Score& score;
  const ExportSettings& settings;
  const std::filesystem::path& app_dir;  // the glyph images
};

// One output format of --export. The bytes go to `out`, which is the program's one save path
// (save_file): an exporter never opens the file itself. Errors are exceptions whose what() is
// the Czech message to print.
struct Exporter {
  std::string_view extension;  // with the dot, lower case: ".png"
  std::string_view format;     // its name for --format: "png"
  std::string_view help;       // what it writes, for --help
  void (*write)(const ExportJob& job, ByteSink& out);
  // Run for every output before anything is written, so a run that cannot finish writes
  // nothing: throws what write would throw for lack of a resource (a soundfont) or for a
  // refusal known before writing (a picture too wide, a sound too long). May be null.
  void (*prepare)(const ExportJob& job, const std::string& path) = nullptr;
  std::string_view label = {};  // in the window's export dialog; empty: the format in capitals
  // prepare cuts the score before it refuses anything else, so a run whose first export this is
  // needs no cut of its own to refuse a score that cannot be cut.
  bool prepare_cuts_first = false;
};

struct ParseResult {
  Options options;
  std::optional<std::string> error;  // a usage error, shown before the usage line
};

// `args` without the program name. --help and --version end the parsing where they stand.
ParseResult parse_args(std::span<const std::string_view> args);
ParseResult parse_args(int argc, const char* const* argv);

// The name the program was started by, for its messages: the last part of argv[0] ("ruvy"
// through the installed link); "ruvy" when there is none.
std::string program_name(const char* argv0);

std::string usage_text(std::string_view program = "ruvy-bin");  // two lines and a pointer to --help
// The options and the formats of `exporters`.
std::string help_text(std::span<const Exporter> exporters, std::string_view program = "ruvy-bin");
std::string version_text();

// Every output of one run, in the order they are written: --save first, then each --export.
struct Output {
  std::string path;                    // as given; "-" is standard output
  const Exporter* exporter = nullptr;  // null: the score itself (--save)
};

struct Plan {
  std::vector<Output> outputs;
};

struct PlanResult {
  Plan plan;
  std::optional<std::string> error;  // a usage error
};

// Matches every --export to its exporter (by extension, or by --format for "-"), before
// anything is read or written. Unknown formats, two outputs to one file and an option given
// without an output it applies to (--scale without a PNG, an edit without any output) are
// usage errors. With no output at all the plan is empty: the window's run.
PlanResult plan_outputs(const Options& options, std::span<const Exporter> exporters);

// Reads the score ("-": standard input) and applies --transpose, then --transpose-semitones,
// then --bar-length, each as its command in the window would. Every message goes to `err`, one
// line each. Empty when the run must end with kFailed.
std::optional<Score> load_and_edit(const Options& options, std::ostream& err);

struct Environment {
  std::filesystem::path app_dir;
};

// The whole run with outputs: load_and_edit, then a check that every output can be written
// (its folder exists, it is not a folder), then each output through save_file. Nothing is
// written when the check fails. Returns the exit status; every message goes to `err`.
int run_outputs(const Options& options, const Plan& plan, const Environment& env,
                std::ostream& err);

}  // namespace ruvy::cli
