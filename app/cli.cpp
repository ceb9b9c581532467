/*
 * Turns the command line into a finished run without a window: arguments become Options, Options
 * become a Plan of outputs, and the plan is carried out on an edited score. The constant table
 * kOptions drives parsing, the check that an option fits the outputs, and the help text, so these
 * three stay in step. Usage errors come back inside ParseResult and PlanResult, while failures of
 * the run itself are printed and end in an exit status. run_outputs needs a plan made from the
 * same Options, since it takes the score, edits and settings from one and the destinations from
 * the other. It checks and prepares all outputs before it hands the writing to save_files.
 */
#include "app/cli.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <variant>

#include "exchange/midi_reader.h"
#include "exchange/read_any.h"
#include "png/grey_png.h"
#include "render/pieces.h"
#include "score/edit.h"
#include "score/messages.h"
#include "score/number.h"
#include "score/reader.h"
#include "score/reasons.h"
#include "score/save_file.h"
#include "score/writer.h"
#include "sound/notes.h"
#include "sound/soundfont.h"

#ifndef RUVY_VERSION
// A build that defines RUVY_VERSION itself keeps its value; otherwise --version prints "ruvy 0".
#define RUVY_VERSION "0"
#endif

namespace ruvy::cli {

namespace {

// The outputs an option applies to: given without one of them it is a usage error.
enum class Scope {
  Always,          // --save, --export, --help, --version
  AnyOutput,       // the edits: with --save or --export
  StandardOutput,  // --format: with --export -
  Formats,         // with an --export to one of the row's formats
  ReadsScore,      // how the score is read (--tune): in the window too
  MidiScore,       // reading a MIDI score, in the window too
};

// Where a value goes, and so its type: text as typed, a whole number or a decimal number in the
// row's range (read as every number typed to the program is, score/number.h), a paper by its
// name. A flag takes no value.
using Field = std::variant<bool Options::*, std::optional<std::string> Options::*,
                           std::vector<std::string> Options::*, std::optional<int> Options::*,
                           std::optional<double> Options::*, std::optional<Paper> Options::*>;

// The rows of kOptions fill this by position, so a new field belongs at the end with a default, or
// the existing rows would shift.
struct OptionRow {
  std::string_view name;
  std::string_view value_name;  // in --help; empty for a flag
  // help_lines replaces just the first {} with the range, so a help text can show the range once.
  std::string_view help;        // in --help; lines after the first start with '\n'; {} is the range
  Field field;
  Scope scope = Scope::Always;
  // A slot left empty is skipped by scope_error, so a row may name one format or two.
  std::array<std::string_view, 2> formats = {};  // for Scope::Formats, by --format name
  // Doubles serve both number types: a row for a whole number has its bounds cast back to int, and
  // even the largest int fits a double exactly.
  double low = 0, high = 0;                      // the range of a number
  std::string_view what = {};                    // the value, in its message: "tempo"
  std::string_view unit = {};                    // of a decimal number
};

// Used to list the known names when --paper is refused. The lookup itself is paper_named, so a
// paper added there has to be added here too for the message to show it.
constexpr Paper kPapers[] = {kA4, kLetter};

// Shared by scope_error, which judges by the file name, and load_and_edit, which judges by the
// format found, so both refusals read the same.
constexpr char kMidiOnly[] = " platí jen pro PARTITURU ve formátu MIDI (.mid, .midi)";

// Every option, in the order --help lists them. A new one is a row here and a field in Options.
const OptionRow kOptions[] = {
    {"--transpose", "K",
     "posune všechny noty o K kroků (+1 přidá nebo ubere křížek,\n"
     "+2 posune o stupeň výš), jako tlačítko Transpozice",
     &Options::transpose, Scope::AnyOutput},
    {"--transpose-semitones", "N",
     "posune všechny noty o N půltónů a zachová melodii (C E G +2\n"
     "dá D Fis A); noty se zapíší s křížky",
     &Options::semitones, Scope::AnyOutput},
    {"--bar-length", "T", "nová délka taktu v čtvrťových dobách, jako tlačítko\nZmen delku taktu",
     &Options::bar_length, Scope::AnyOutput},
    {"--save", "SOUBOR",
     "uloží partituru do souboru SOUBOR (může to být i PARTITURA);\n"
     "soubor se buď celý nahradí, nebo zůstane, jak byl",
     &Options::save},
    {"--export", "VÝSTUP",
     "zapíše partituru do souboru VÝSTUP ve formátu podle přípony\n"
     "(viz níže); lze zadat vícekrát",
     &Options::exports},
    {"--format", "FORMÁT", "formát pro --export - (standardní výstup)", &Options::format,
     Scope::StandardOutput},
    {"--paper",
     "PAPÍR",
     "papír stránek PDF: a4 (výchozí) nebo letter",
     &Options::paper,
     Scope::Formats,
     {"pdf"},
     0,
     0,
     "papír"},
    {"--staff-size",
     "MM",
     "mezera mezi linkami osnovy v PDF v milimetrech, {}\n"
     "(výchozí 1,5875 jako v okně); zvětší nebo zmenší celou stránku",
     &Options::staff_size,
     Scope::Formats,
     {"pdf"},
     kMinStaffSpaceMm,
     kMaxStaffSpaceMm,
     "velikost osnovy",
     "mm"},
    {"--tempo",
     "BPM",
     "tempo zvuku (.mid, .wav) v čtvrťových dobách za minutu,\n{}; výchozí je tempo partitury, "
     "jinak 100",
     &Options::tempo,
     Scope::Formats,
     {"mid", "wav"},
     kMinTempo,
     kMaxTempo,
     "tempo"},
    {"--instrument",
     "N",
     "nástroj zvuku, číslo programu General MIDI {}\n(1 klavír, 41 housle, 74 flétna); "
     "výchozí 1",
     &Options::instrument,
     Scope::Formats,
     {"mid", "wav"},
     kProgramRange.low,
     kProgramRange.high,
     "nástroj"},
    {"--soundfont",
     "SOUBOR",
     "zvuková banka SoundFont (.sf2, .sf3) pro .wav; bez volby\nse hledá na místech "
     "uvedených níže",
     &Options::soundfont,
     Scope::Formats,
     {"wav"}},
    {"--scale",
     "S",
     "zvětší obrázek PNG S-krát ({}, výchozí 1); noty se kreslí\n"
     "vektorově, takže zůstanou ostré i v dokumentu",
     &Options::scale,
     Scope::Formats,
     {"png"},
     1,
     kMaxPngScale,
     "zvětšení"},
    {"--tune",
     "N",
     "z partitury ABC načte píseň X:N (bez volby první)",
     &Options::tune,
     Scope::ReadsScore,
     {},
     1,
     std::numeric_limits<int>::max(),
     "číslo písně"},
    {"--track",
     "N",
     "stopa partitury MIDI, která se čte ({}); bez volby první\nstopa s notami",
     &Options::track,
     Scope::MidiScore,
     {},
     exchange::kMidiTrackRange.low,
     exchange::kMidiTrackRange.high,
     "stopa"},
    {"--accompaniment",
     "",
     "k melodii zahraje akordy písně (kytara o oktávu níž, na\nvlastním kanálu) do .wav i .mid",
     &Options::accompaniment,
     Scope::Formats,
     {"mid", "wav"}},
    {"--help", "", "vypíše tuto nápovědu", &Options::help},
    {"--version", "", "vypíše verzi programu", &Options::version},
};

// The type of the field alone makes a row a flag. parse_args relies on this to leave the next
// argument alone instead of taking it as a value.
bool is_flag(const OptionRow& row) { return std::holds_alternative<bool Options::*>(row.field); }

// Tells from the stored value whether the option was typed. This works because Options starts with
// false, empty lists and empty optionals; a field with another default would look given from the
// start.
bool given(const Options& o, const OptionRow& row) {
  return std::visit(
      [&](auto field) {
        const auto& value = o.*field;
        using T = std::decay_t<decltype(value)>;
        // The branches must be chosen at compile time: a bool or a vector has no has_value, so an
        // ordinary if would not compile.
        if constexpr (std::is_same_v<T, bool>)
          return value;
        else if constexpr (std::is_same_v<T, std::vector<std::string>>)
          return !value.empty();
        else
          return value.has_value();
      },
      row.field);
}

// Reads `text` into the row's field: the usage error when it is not a value of the row's type
// and range.
struct SetValue {
  // Both references must outlive the visit; parse_args builds a SetValue for one option and drops
  // it at once.
  Options& o;
  const OptionRow& row;
  std::string text;

  // A flag ignores text, so parse_args passes an empty one.
  std::optional<std::string> operator()(bool Options::*field) {
    o.*field = true;
    return std::nullopt;
  }
  // An empty text is stored as a value too, so the option then counts as given.
  std::optional<std::string> operator()(std::optional<std::string> Options::*field) {
    o.*field = std::move(text);
    return std::nullopt;
  }
  // Appends, so repeated --export options pile up in the order typed, which plan_outputs keeps.
  std::optional<std::string> operator()(std::vector<std::string> Options::*field) {
    (o.*field).push_back(std::move(text));
    return std::nullopt;
  }
  std::optional<std::string> operator()(std::optional<int> Options::*field) {
    // The result is stored before it is tested: a refused text leaves the field empty, and the
    // error returned below ends the parsing.
    o.*field = read_whole(text, {static_cast<int>(row.low), static_cast<int>(row.high)});
    if (o.*field) return std::nullopt;
    return std::string(row.what) + " musí být celé číslo od " + number_text(row.low) + " do " +
           number_text(row.high) + ": " + text;
  }
  std::optional<std::string> operator()(std::optional<double> Options::*field) {
    const std::optional<double> value = read_decimal(text);
    // read_decimal knows no range, so it is checked here, both ends included. The field is set
    // only after the check passes.
    if (value && *value >= row.low && *value <= row.high) {
      o.*field = value;
      return std::nullopt;
    }
    return std::string(row.what) + " musí být číslo od " + number_text(row.low) + " do " +
           number_text(row.high) + " (" + std::string(row.unit) + "), ne " + text;
  }
  std::optional<std::string> operator()(std::optional<Paper> Options::*field) {
    o.*field = paper_named(text);
    if (o.*field) return std::nullopt;
    std::string names;
    // The separator goes before each name but the first, giving "x, y" with no comma at the end.
    for (const Paper& p : kPapers) names += (names.empty() ? "" : ", ") + std::string(p.name);
    return "neznámý " + std::string(row.what) + ": " + text + " (známé jsou " + names + ")";
  }
};

// Column, counted from 0, where the help of both options and formats begins.
constexpr std::size_t kHelpColumn = 20;

// The options in this result are defaults, not what was parsed so far, so a caller must look at
// error first.
ParseResult usage_error(std::string message) {
  ParseResult r;
  r.error = std::move(message);
  return r;
}

void line(std::ostream& err, std::string_view text) { err << text << '\n'; }

// Returns the extension with its dot, ready to compare with Exporter::extension: "out/Song.MID"
// gives ".mid", and "a.tar.gz" gives ".gz". "-" and names without a dot give an empty string.
std::string lower_extension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "v1.2/song" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot));
  // The lambda takes unsigned char because tolower is undefined for negative values, which the
  // bytes of accented letters can be as plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string format_names(std::span<const Exporter> exporters) {
  std::string names;
  for (const Exporter& e : exporters) {
    if (!names.empty()) names += ", ";
    names += e.format;
  }
  return names;
}

// The usage error of an option given without an output it applies to.
std::optional<std::string> scope_error(const Options& o, const OptionRow& row,
                                       std::span<const Output> outputs) {
  // A row that was not typed cannot be misplaced, so plan_outputs may call this for the whole
  // table.
  if (!given(o, row)) return std::nullopt;
  const std::string option = "volba " + std::string(row.name);
  switch (row.scope) {
    case Scope::MidiScore:
      // Standard input is known to be MIDI only once it is read (load_and_edit).
      if (o.score && *o.score != "-" && !exchange::is_midi_path(*o.score))
        return option + kMidiOnly;
      // A run with no score named passes as well, since there is no file name to judge by.
      return std::nullopt;
    // --tune passes here because whether the score is ABC is known only after reading;
    // load_and_edit checks it then.
    case Scope::ReadsScore:
    case Scope::Always:
      return std::nullopt;
    case Scope::AnyOutput:
      // A --save counts here as much as an --export: an edited score can go to either.
      if (!outputs.empty()) return std::nullopt;
      return option + " platí jen s --save nebo --export";
    case Scope::StandardOutput:
      // The exporter test leaves out --save -, which also writes to "-" but has a null exporter
      // and needs no format.
      if (std::any_of(outputs.begin(), outputs.end(),
                      [](const Output& out) { return out.exporter && out.path == "-"; }))
        return std::nullopt;
      return option + " platí jen pro --export -";
    case Scope::Formats: {
      // Collects the formats for the message while looking for one in use. For --tempo without a
      // sound output it ends as ".mid a .wav"; the first format in use drops it and accepts the
      // option.
      std::string list;
      for (const std::string_view format : row.formats) {
        if (format.empty()) continue;
        // The null test must come first: the --save output has no exporter to ask for a format.
        const bool used = std::any_of(outputs.begin(), outputs.end(), [&](const Output& out) {
          return out.exporter && out.exporter->format == format;
        });
        if (used) return std::nullopt;
        list += (list.empty() ? "." : " a .") + std::string(format);
      }
      return option + " platí jen pro --export do " + list;
    }
  }
  // Each enumerator returns inside the switch, so this is reached only by a value outside the
  // enum.
  return std::nullopt;
}

PlanResult plan_error(std::string message) {
  PlanResult r;
  r.error = std::move(message);
  return r;
}

// Reads to the end of the input. Empty input gives an empty string, not nullopt: inserting no
// characters marks the local stream as failed, but not std::cin as bad.
std::optional<std::string> read_standard_input() {
  std::ostringstream text;
  text << std::cin.rdbuf();
  if (std::cin.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

// Walks the arguments once, left to right, and stops at the first error. Options and the score may
// come in any order, and whether they fit together is left to plan_outputs.
ParseResult parse_args(std::span<const std::string_view> args) {
  ParseResult result;
  Options& o = result.options;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" is a score, not an option, and after "--" a file whose name starts with a dash
    // can be given.
    if (options_done || arg == "-" || !arg.starts_with("-")) {
      if (o.score) return usage_error("nadbytečný argument: " + std::string(arg));
      o.score = std::string(arg);
      continue;
    }
    if (arg == "--") {
      // Only the first "--" is swallowed; a second one is taken as the score's name.
      options_done = true;
      continue;
    }
    // Without "=", eq is npos and substr below takes the whole argument. With "--scale=2" the name
    // is "--scale" and the value "2".
    const auto eq = arg.find('=');
    const std::string_view name = arg == "-h" ? std::string_view("--help") : arg.substr(0, eq);
    const auto row = std::find_if(std::begin(kOptions), std::end(kOptions),
                                  [&](const OptionRow& r) { return r.name == name; });
    if (row == std::end(kOptions)) return usage_error("neznámá volba: " + std::string(name));
    if (is_flag(*row)) {
      const auto field = std::get<bool Options::*>(row->field);
      if (field != &Options::help && field != &Options::version && o.*field)
        return usage_error("volba " + std::string(name) + " je zadána dvakrát");
      SetValue{o, *row, {}}(field);
      // --help and --version end the parsing where they stand.
      if (field == &Options::help || field == &Options::version) return result;
      continue;
    }
    std::string value;
    if (eq != std::string_view::npos) {
      // Cut at the first "=", so the value may contain more of them: "--save=a=b" saves to "a=b".
      value = std::string(arg.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      value = std::string(args[++i]);  // taken as it is, so "--transpose -3" works
    } else {
      return usage_error("volba " + std::string(name) + " potřebuje hodnotu");
    }
    // Checked before the value is stored, as storing would make the option look given. List
    // options are exempt because they may repeat.
    if (!std::holds_alternative<std::vector<std::string> Options::*>(row->field) && given(o, *row))
      return usage_error("volba " + std::string(name) + " je zadána dvakrát");
    // The type of the row's field picks the SetValue overload, so a row of an existing type needs
    // no code here.
    if (auto error = std::visit(SetValue{o, *row, std::move(value)}, row->field))
      return usage_error(std::move(*error));
  }
  return result;
}

// Skips argv[0]. The views point into argv, but the options copy their text into strings, so the
// result does not depend on argv.
ParseResult parse_args(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_args(args);
}

// A path ending in a slash has an empty file name and falls back to "ruvy", like a null argv0.
std::string program_name(const char* argv0) {
  const std::string name =
      argv0 == nullptr ? std::string() : std::filesystem::path(argv0).filename().string();
  return name.empty() ? std::string("ruvy") : name;
}

namespace {

std::string usage_lines(std::string_view program) {
  const std::string p(program);
  return "Použití: " + p + " [PARTITURA]\n" + "        " + p +
         " [VOLBY] --save SOUBOR | --export VÝSTUP ... PARTITURA\n";
}

// The row's lines of --help: the option and its value, then the help from kHelpColumn on.
std::string help_lines(const OptionRow& row) {
  // Two spaces of indent, the name, and the value name if there is one: "  --scale S".
  std::string head = "  " + std::string(row.name);
  if (!row.value_name.empty()) head += " " + std::string(row.value_name);
  // Pad by characters, not bytes: the value names have diacritics.
  const auto width = static_cast<std::size_t>(std::count_if(head.begin(), head.end(), [](char c) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so counting the others
    // counts characters: "VÝSTUP" is 7 bytes but 6 characters.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
  // A head of up to 18 characters is padded to column 20, leaving at least two spaces: "  --scale
  // S" is 11 wide and gets 9. A longer one, such as "  --transpose-semitones N" with 25, keeps its
  // own line and the help starts on the next.
  head += width + 1 < kHelpColumn ? std::string(kHelpColumn - width, ' ')
                                  : std::string("\n") + std::string(kHelpColumn, ' ');
  std::string help(row.help);
  if (const auto range = help.find("{}"); range != std::string::npos)
    help.replace(range, 2, number_text(row.low) + " až " + number_text(row.high));
  std::string text;
  std::string_view rest = help;
  // One pass per line of help; the head goes before the first, blank padding before the rest. The
  // head is added inside the loop, so a row with empty help would not appear at all.
  for (bool first = true; !rest.empty(); first = false) {
    const auto nl = rest.find('\n');
    text += first ? head : std::string(kHelpColumn, ' ');
    text += rest.substr(0, nl);
    text += '\n';
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  }
  return text;
}

}  // namespace

std::string usage_text(std::string_view program) {
  return usage_lines(program) + "Podrobnosti vypíše „" + std::string(program) + " --help“.\n";
}

// Options, formats and soundfont places are taken from their tables, so additions show up by
// themselves. The prose around them is fixed and has to follow changes in behaviour by hand, such
// as the order of the edits or the exit codes.
std::string help_text(std::span<const Exporter> exporters, std::string_view program) {
  std::string text =
      usage_lines(program) +
      "\n"
      "Bez voleb otevře okno s partiturou PARTITURA; bez ní se na soubor zeptá.\n"
      "V okně jsou všechny příkazy s klávesovými zkratkami v nabídce pod pravým\n"
      "tlačítkem myši; F1 vypíše jejich přehled.\n"
      "S volbami pracuje bez okna: načte partituru, upraví ji, uloží do souboru SOUBOR\n"
      "a zapíše do souborů VÝSTUP. Zadejte --save, --export nebo obojí.\n"
      "\n";
  for (const OptionRow& row : kOptions) text += help_lines(row);
  text +=
      "\n"
      "Formáty pro --export (podle přípony, bez ohledu na velikost písmen):\n";
  for (const Exporter& e : exporters) {
    std::string head = "  " + std::string(e.extension);
    // The comparison comes before the subtraction because sizes are unsigned and would wrap round
    // for a long extension; such a head gets one space instead. For ".png" the head is 6 long and
    // gets 14.
    head += std::string(kHelpColumn > head.size() ? kHelpColumn - head.size() : 1, ' ');
    text += head + std::string(e.help) + "\n";
  }
  text +=
      "\n"
      "Zvuková banka pro .wav: --soundfont SOUBOR, jinak první nalezená z:\n";
  for (const char* place : soundfont_places()) text += std::string("  ") + place + "\n";
  text +=
      "\n"
      "PARTITURA může být i MusicXML (.musicxml, .mxl nebo .xml s MusicXML uvnitř): čte\n"
      "se první nástroj, jeho první hlas; --save ji uloží jako skladbu. Může to být i ABC\n"
      "(.abc nebo text začínající polem X:): čte se první píseň, nebo píseň X:N (--tune N).\n"
      "PARTITURA může být i soubor MIDI (.mid, .midi): čte se první stopa s notami\n"
      "(nebo --track N), časy se zaokrouhlí na osminy.\n"
      "PARTITURA „-“ se čte ze standardního vstupu; SOUBOR nebo VÝSTUP „-“ se píše na\n"
      "standardní výstup, u --export - ve formátu podle --format (" +
      format_names(exporters) +
      ").\n"
      "Než se cokoli zapíše, ověří se, že všechny výstupy lze zapsat.\n"
      "K a T jsou celá čísla, případně s desetinnou čárkou nebo tečkou (zaokrouhlí se).\n"
      "N je celé číslo jako K. Nejprve se provede transpozice o kroky, potom\n"
      "o půltóny, nakonec změna délky taktu.\n"
      "Volby stránek, zvuku a obrázku platí jen s výstupem, pro který jsou.\n"
      "Zprávy se vypisují na standardní chybový výstup, každá na jeden řádek.\n"
      "\n"
      "Návratový kód: 0 hotovo, 1 partituru nelze načíst, úprava byla odmítnuta,\n"
      "soubor nelze uložit, partituru nelze vykreslit nebo zahrát (chybí zvuková\n"
      "banka), 2 chybné použití.\n";
  return text;
}

std::string version_text() { return std::string("ruvy ") + RUVY_VERSION + "\n"; }

// Works from the options alone and stops at the first usage error. The outputs are matched first
// because the later checks look at the finished list.
PlanResult plan_outputs(const Options& options, std::span<const Exporter> exporters) {
  PlanResult result;
  Plan& plan = result.plan;
  if (options.save) {
    // A score file under another format's name would not open as that format anywhere.
    const std::string ext = lower_extension(*options.save);
    // The extension was lowered, so "Song.PDF" is refused like "song.pdf". "-" has no extension
    // and passes.
    for (const Exporter& e : exporters) {
      if (e.extension == ext)
        return plan_error("--save ukládá skladbu (.xml); soubor " + *options.save + " ve formátu " +
                          std::string(e.format) + " zapíše --export");
    }
    // The null exporter is what marks this output as the score itself for the rest of the run.
    plan.outputs.push_back({*options.save, nullptr});
  }
  for (const std::string& path : options.exports) {
    const Exporter* exporter = nullptr;
    // Standard output has no extension to go by, so --format decides, and it applies to no other
    // path.
    if (path == "-") {
      if (!options.format)
        return plan_error("u --export - je třeba zadat formát volbou --format (" +
                          format_names(exporters) + ")");
      // Format names are compared exactly, unlike extensions: "PNG" is not found.
      for (const Exporter& e : exporters)
        if (e.format == *options.format) exporter = &e;
      if (!exporter)
        return plan_error("neznámý formát: " + *options.format + " (známé jsou " +
                          format_names(exporters) + ")");
    } else {
      const std::string ext = lower_extension(path);
      for (const Exporter& e : exporters)
        if (e.extension == ext) exporter = &e;
      if (!exporter)
        return plan_error("neznámý formát souboru " + path + " (známé jsou " +
                          format_names(exporters) + ")");
    }
    plan.outputs.push_back({path, exporter});
  }
  // Runs with no outputs too, so --scale in a window run is an error, not silently ignored.
  for (const OptionRow& row : kOptions) {
    if (auto error = scope_error(options, row, plan.outputs)) return plan_error(std::move(*error));
  }
  // Compares each output with those before it, --save included, so --save - together with --export
  // - is refused as well.
  for (std::size_t i = 0; i < plan.outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (plan.outputs[i].path != plan.outputs[j].path) continue;
      return plan_error(plan.outputs[i].path == "-"
                            ? std::string("na standardní výstup lze zapsat jen jeden výstup")
                            : "soubor " + plan.outputs[i].path + " je zadán dvakrát");
    }
  }
  return result;
}

// The title is needed twice: the pages carry their own copy beside the one in the settings.
ExportSettings default_settings(const std::string& score_path) {
  ExportSettings settings;
  settings.title = title_for_path(score_path);
  settings.pages.title = settings.title;
  return settings;
}

// Starts from the defaults and overwrites just what was typed, so a window export and a run
// without these options agree. A tempo left unset stays empty and so means the score's own.
ExportSettings export_settings(const Options& options) {
  ExportSettings settings = default_settings(options.score.value_or(""));
  if (options.paper) {
    settings.pages.paper_width_mm = options.paper->width_mm;
    settings.pages.paper_height_mm = options.paper->height_mm;
  }
  if (options.staff_size) settings.pages.staff_space_mm = *options.staff_size;
  if (options.scale) settings.png_scale = *options.scale;
  if (options.tempo) settings.tempo = *options.tempo;
  if (options.instrument) settings.program = *options.instrument;
  settings.accompaniment = options.accompaniment;
  settings.soundfont = options.soundfont;
  return settings;
}

// Problems of reading and editing are printed here, so the caller has only to turn an empty result
// into its exit status.
std::optional<Score> load_and_edit(const Options& options, std::ostream& err) {
  if (!options.score) return std::nullopt;
  exchange::Opened opened;
  if (*options.score == "-") {
    const std::optional<std::string> text = read_standard_input();
    if (text) {
      opened = exchange::read_any_text(*text, {options.tune, options.track});
    } else {
      // Stored in the same result as a failed parse, so the single report further down prints
      // both.
      opened.read.error = msg::kCannotRead;
      opened.read.reason = msg::why::kDiskError;
    }
  } else {
    opened = exchange::read_any(*options.score, {options.tune, options.track});
  }
  // Asks ok() first: a score that could not be read should report its own error, not a misplaced
  // option.
  if (options.tune && opened.read.ok() && opened.format != exchange::Format::abc) {
    line(err, "volba --tune platí jen pro partituru ABC");
    return std::nullopt;
  }
  // Standard input is known to be MIDI only once it is read.
  if (options.track && opened.read.ok() && opened.format != exchange::Format::midi) {
    line(err, "volba --track" + std::string(kMidiOnly));
    return std::nullopt;
  }
  ReadResult& read = opened.read;
  // Printed before the test for failure, so messages from a reading that succeeded appear too.
  for (const std::string& m : read.messages) line(err, m);
  if (!read.ok()) {
    line(err, with_reason(*read.error, read.reason, ": "));
    return std::nullopt;
  }
  Score score = std::move(read.score);

  // A message without a change is a refusal; with a change it is a warning and work goes on.
  const auto apply = [&](const std::optional<std::string>& answer, auto command) {
    // An option that was not given counts as success and leaves the score alone.
    if (!answer) return true;
    const EditResult r = command(score, *answer);
    if (r.message) line(err, *r.message);
    // Stops only when there is a message and no change. Applied with a message is a warning, and
    // neither a change nor a message also goes on.
    return r.applied || !r.message;
  };
  // The order matters, as each edit works on the result of the one before. The first refusal ends
  // the run, and the half-edited score is dropped.
  if (!apply(options.transpose, transpose_answer)) return std::nullopt;
  if (!apply(options.semitones, transpose_semitones_answer)) return std::nullopt;
  if (!apply(options.bar_length, bar_length_answer)) return std::nullopt;
  return score;
}

// The steps run from cheap to final: load and edit, check the destinations, prepare the exporters,
// write. A failure in the first three returns before save_files is called.
int run_outputs(const Options& options, const Plan& plan, const Environment& env,
                std::ostream& err) {
  const std::optional<Score> score = load_and_edit(options, err);
  if (!score) return exit_status::kFailed;

  // All or nothing: a run that cannot finish does not start writing.
  for (const Output& output : plan.outputs) {
    try {
      check_save(output.path);
    } catch (const SaveError& e) {
      line(err, with_reason(e.what(), e.reason(), ": "));
      return exit_status::kFailed;
    }
  }

  const ExportSettings settings = export_settings(options);
  // ExportJob holds references, so score, settings and env must stay alive until save_files
  // returns.
  const ExportJob job{*score, settings, env.app_dir};
  // Every exporter cuts the score: one that cannot be cut is refused before anything is made.
  const auto first_export = std::find_if(plan.outputs.begin(), plan.outputs.end(),
                                         [](const Output& o) { return o.exporter != nullptr; });
  try {
    // The first export alone matters, because its prepare runs before the others. A run with just
    // --save skips the cut, so a score that cannot be cut can still be saved.
    if (first_export != plan.outputs.end() && !first_export->exporter->prepare_cuts_first)
      check_cut(*score);
    for (const Output& output : plan.outputs) {
      // Skips the --save output and exporters without a prepare step.
      if (output.exporter && output.exporter->prepare) output.exporter->prepare(job, output.path);
    }
  } catch (const std::exception& e) {
    line(err, e.what());
    return exit_status::kFailed;
  }

  // Each file is written whole to its temporary file; only when all are complete are they put
  // in place (save_files).
  const bool saves = std::any_of(plan.outputs.begin(), plan.outputs.end(),
                                 [](const Output& o) { return o.exporter == nullptr; });
  // Built once, before the jobs, and kept here because the job below writes from it by reference.
  const std::string xml = saves ? sestav_xml(*score) : std::string();
  std::vector<SaveJob> jobs;
  for (const Output& output : plan.outputs) {
    // The job runs later, inside save_files. Capturing by reference holds because output is itself
    // a reference to an element of plan.outputs; a loop variable held by value would be gone by
    // then.
    jobs.push_back({output.path, [&](ByteSink& out) {
                      if (!output.exporter) return out.write(xml);
                      try {
                        output.exporter->write(job, out);
                      } catch (const std::bad_alloc&) {
                        // Running out of memory inside an exporter becomes a SaveError so that the
                        // message names the file; the bad_alloc handler below has no path to
                        // print.
                        throw SaveError(msg::kCannotSave + output.path, msg::why::kNoMemory);
                      }
                    }});
  }
  try {
    save_files(jobs);
  } catch (const SaveError& e) {
    line(err, with_reason(e.what(), e.reason(), ": "));
    return exit_status::kFailed;
  } catch (const std::bad_alloc&) {
    // Must stand before the handler for std::exception, which would catch bad_alloc too and print
    // the library's own text.
    line(err, msg::why::kNoMemory);
    return exit_status::kFailed;
  } catch (const std::exception& e) {
    line(err, e.what());
    return exit_status::kFailed;
  }
  return exit_status::kOk;
}

}  // namespace ruvy::cli
