#include "app/cli.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <new>
#include <ostream>
#include <sstream>

#include "exchange/read_any.h"
#include "png/grey_png.h"
#include "score/edit.h"
#include "score/messages.h"
#include "score/reader.h"
#include "score/save_file.h"
#include "score/writer.h"
#include "sound/notes.h"
#include "sound/soundfont.h"

#ifndef RUVY_VERSION
#define RUVY_VERSION "0"
#endif

namespace ruvy::cli {

namespace {

struct ValueOption {
  std::string_view name;
  std::string_view value_name;  // in --help
  std::string_view help;        // in --help; lines after the first start with '\n'
  std::optional<std::string> Options::*single = nullptr;
  std::vector<std::string> Options::*repeated = nullptr;  // may be given again and again
};

// Options that take a value, in the order --help lists them. A new one is a row here and a
// field in Options.
constexpr std::array kValueOptions = {
    ValueOption{"--transpose", "K",
                "posune všechny noty o K kroků (+1 přidá nebo ubere křížek,\n"
                "+2 posune o stupeň výš), jako tlačítko Transpozice",
                &Options::transpose},
    ValueOption{"--transpose-semitones", "N",
                "posune všechny noty o N půltónů a zachová melodii (C E G +2\n"
                "dá D Fis A); noty se zapíší s křížky",
                &Options::semitones},
    ValueOption{"--bar-length", "T",
                "nová délka taktu v čtvrťových dobách, jako tlačítko\nZmen delku taktu",
                &Options::bar_length},
    ValueOption{"--save", "SOUBOR",
                "uloží partituru do souboru SOUBOR (může to být i PARTITURA);\n"
                "soubor se buď celý nahradí, nebo zůstane, jak byl",
                &Options::save},
    ValueOption{"--export", "VÝSTUP",
                "zapíše partituru do souboru VÝSTUP ve formátu podle přípony\n"
                "(viz níže); lze zadat vícekrát",
                nullptr, &Options::exports},
    ValueOption{"--format", "FORMÁT", "formát pro --export - (standardní výstup)",
                &Options::format},
    ValueOption{"--paper", "PAPÍR", "papír stránek PDF: a4 (výchozí) nebo letter", &Options::paper},
    ValueOption{"--staff-size", "MM",
                "mezera mezi linkami osnovy v PDF v milimetrech, od 1,2 do 3\n"
                "(výchozí 1,5875 jako v okně); zvětší nebo zmenší celou stránku",
                &Options::staff_size},
    ValueOption{"--tempo", "BPM",
                "tempo zvuku (.mid, .wav) v čtvrťových dobách za minutu,\n20 až 400; výchozí 100",
                &Options::tempo},
    ValueOption{"--instrument", "N",
                "nástroj zvuku, číslo programu General MIDI 1 až 128\n(1 klavír, 41 housle, "
                "74 flétna); výchozí 1",
                &Options::instrument},
    ValueOption{"--soundfont", "SOUBOR",
                "zvuková banka SoundFont (.sf2, .sf3) pro .wav; bez volby\nse hledá na místech "
                "uvedených níže",
                &Options::soundfont},
    ValueOption{"--scale", "S",
                "zvětší obrázek PNG S-krát (1 až 8, výchozí 1); noty se kreslí\n"
                "vektorově, takže zůstanou ostré i v dokumentu",
                &Options::scale},
};

// A whole number in [low, high], as typed: digits only.
bool whole_in_range(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const int value = std::stoi(text);
  return value >= low && value <= high;
}

constexpr std::size_t kHelpColumn = 20;

ParseResult usage_error(std::string message) {
  ParseResult r;
  r.error = std::move(message);
  return r;
}

void line(std::ostream& err, std::string_view text) { err << text << '\n'; }

std::string lower_extension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot));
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

// A number with a decimal comma or point, nothing else.
std::optional<double> parse_decimal(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The exporter that lays out pages, the one --paper and --staff-size are for.
constexpr std::string_view kPagesFormat = "pdf";

PlanResult plan_error(std::string message) {
  PlanResult r;
  r.error = std::move(message);
  return r;
}

std::optional<std::string> read_standard_input() {
  std::ostringstream text;
  text << std::cin.rdbuf();
  if (std::cin.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

ParseResult parse_args(std::span<const std::string_view> args) {
  ParseResult result;
  Options& o = result.options;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_done || arg == "-" || !arg.starts_with("-")) {
      if (o.score) return usage_error("nadbytečný argument: " + std::string(arg));
      o.score = std::string(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return result;
    }
    if (arg == "--version") {
      o.version = true;
      return result;
    }
    const auto eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const auto option = std::find_if(kValueOptions.begin(), kValueOptions.end(),
                                     [&](const ValueOption& v) { return v.name == name; });
    if (option == kValueOptions.end()) return usage_error("neznámá volba: " + std::string(name));
    std::string value;
    if (eq != std::string_view::npos) {
      value = std::string(arg.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      value = std::string(args[++i]);  // taken as it is, so "--transpose -3" works
    } else {
      return usage_error("volba " + std::string(name) + " potřebuje hodnotu");
    }
    if (option->repeated) {
      (o.*(option->repeated)).push_back(std::move(value));
      continue;
    }
    auto& field = o.*(option->single);
    if (field) return usage_error("volba " + std::string(name) + " je zadána dvakrát");
    field = std::move(value);
  }
  if (o.tempo && !parse_tempo(*o.tempo))
    return usage_error("tempo musí být celé číslo od 20 do 400: " + *o.tempo);
  if (o.instrument && !parse_program(*o.instrument))
    return usage_error("nástroj musí být celé číslo od 1 do 128: " + *o.instrument);
  if (o.scale && !whole_in_range(*o.scale, 1, kMaxPngScale))
    return usage_error("zvětšení musí být celé číslo od 1 do " + std::to_string(kMaxPngScale) +
                       ": " + *o.scale);
  return result;
}

ParseResult parse_args(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_args(args);
}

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

}  // namespace

std::string usage_text(std::string_view program) {
  return usage_lines(program) + "Podrobnosti vypíše „" + std::string(program) + " --help“.\n";
}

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
  for (const ValueOption& option : kValueOptions) {
    std::string head = "  " + std::string(option.name) + " " + std::string(option.value_name);
    // Pad by characters, not bytes: the value names have diacritics.
    const auto width = static_cast<std::size_t>(std::count_if(head.begin(), head.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    head += width + 1 < kHelpColumn ? std::string(kHelpColumn - width, ' ')
                                    : std::string("\n") + std::string(kHelpColumn, ' ');
    std::string_view help = option.help;
    for (bool first = true; !help.empty(); first = false) {
      const auto nl = help.find('\n');
      text += first ? head : std::string(kHelpColumn, ' ');
      text += help.substr(0, nl);
      text += '\n';
      help = nl == std::string_view::npos ? std::string_view{} : help.substr(nl + 1);
    }
  }
  text +=
      "  --help            vypíše tuto nápovědu\n"
      "  --version         vypíše verzi programu\n"
      "\n"
      "Formáty pro --export (podle přípony, bez ohledu na velikost písmen):\n";
  for (const Exporter& e : exporters) {
    std::string head = "  " + std::string(e.extension);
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
      "se první nástroj, jeho první hlas; --save ji uloží jako skladbu.\n"
      "PARTITURA „-“ se čte ze standardního vstupu; SOUBOR nebo VÝSTUP „-“ se píše na\n"
      "standardní výstup, u --export - ve formátu podle --format (" +
      format_names(exporters) +
      ").\n"
      "Než se cokoli zapíše, ověří se, že všechny výstupy lze zapsat.\n"
      "K a T jsou celá čísla, případně s desetinnou čárkou nebo tečkou (zaokrouhlí se).\n"
      "N je celé číslo jako K. Nejprve se provede transpozice o kroky, potom\n"
      "o půltóny, nakonec změna délky taktu.\n"
      "Zprávy se vypisují na standardní chybový výstup, každá na jeden řádek.\n"
      "\n"
      "Návratový kód: 0 hotovo, 1 partituru nelze načíst, úprava byla odmítnuta,\n"
      "soubor nelze uložit, partituru nelze vykreslit nebo zahrát (chybí zvuková\n"
      "banka), 2 chybné použití.\n";
  return text;
}

std::string version_text() { return std::string("ruvy ") + RUVY_VERSION + "\n"; }

PlanResult plan_outputs(const Options& options, std::span<const Exporter> exporters) {
  PlanResult result;
  Plan& plan = result.plan;
  if (options.save) {
    // A score file under another format's name would not open as that format anywhere.
    const std::string ext = lower_extension(*options.save);
    for (const Exporter& e : exporters) {
      if (e.extension == ext)
        return plan_error("--save ukládá skladbu (.xml); soubor " + *options.save + " ve formátu " +
                          std::string(e.format) + " zapíše --export");
    }
    plan.outputs.push_back({*options.save, nullptr});
  }
  bool format_used = false;
  for (const std::string& path : options.exports) {
    const Exporter* exporter = nullptr;
    if (path == "-") {
      if (!options.format)
        return plan_error("u --export - je třeba zadat formát volbou --format (" +
                          format_names(exporters) + ")");
      format_used = true;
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
    plan.needs_qt = plan.needs_qt || exporter->needs_qt;
  }
  if (options.format && !format_used) return plan_error("volba --format platí jen pro --export -");
  const bool pages = std::any_of(plan.outputs.begin(), plan.outputs.end(), [](const Output& o) {
    return o.exporter && o.exporter->format == kPagesFormat;
  });
  for (const auto& [given, name] :
       {std::pair{&options.paper, "--paper"}, std::pair{&options.staff_size, "--staff-size"}}) {
    if (*given && !pages)
      return plan_error("volba " + std::string(name) + " platí jen pro --export do PDF");
  }
  const auto any_format = [&](std::initializer_list<std::string_view> formats) {
    return std::any_of(plan.outputs.begin(), plan.outputs.end(), [&](const Output& o) {
      return o.exporter &&
             std::find(formats.begin(), formats.end(), o.exporter->format) != formats.end();
    });
  };
  for (const auto& [given, name] :
       {std::pair{&options.tempo, "--tempo"}, std::pair{&options.instrument, "--instrument"}}) {
    if (*given && !any_format({"mid", "wav"}))
      return plan_error("volba " + std::string(name) + " platí jen pro --export do .mid a .wav");
  }
  if (options.soundfont && !any_format({"wav"}))
    return plan_error("volba --soundfont platí jen pro --export do .wav");
  if (options.scale && !any_format({"png"}))
    return plan_error("volba --scale platí jen pro --export do .png");
  if (options.paper && !paper_named(*options.paper))
    return plan_error("neznámý papír: " + *options.paper + " (známé jsou a4, letter)");
  if (options.staff_size) {
    const std::optional<double> mm = parse_decimal(*options.staff_size);
    if (!mm || !(*mm >= kMinStaffSpaceMm && *mm <= kMaxStaffSpaceMm))
      return plan_error("velikost osnovy musí být číslo od 1,2 do 3 (mm), ne " +
                        *options.staff_size);
  }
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

PageSetup page_setup(const Options& options) {
  PageSetup setup;
  if (options.paper) {
    if (const std::optional<Paper> paper = paper_named(*options.paper)) {
      setup.paper_width_mm = paper->width_mm;
      setup.paper_height_mm = paper->height_mm;
    }
  }
  if (options.staff_size) {
    if (const std::optional<double> mm = parse_decimal(*options.staff_size))
      setup.staff_space_mm = *mm;
  }
  if (options.score) setup.title = title_for_path(*options.score);
  return setup;
}

int png_scale(const Options& options) {
  return options.scale && whole_in_range(*options.scale, 1, kMaxPngScale)
             ? std::stoi(*options.scale)
             : 1;
}

std::optional<Score> load_and_edit(const Options& options, std::ostream& err) {
  if (!options.score) return std::nullopt;
  ReadResult read;
  if (*options.score == "-") {
    const std::optional<std::string> text = read_standard_input();
    read = text ? exchange::read_any_text(*text).read : nacti("");
  } else {
    read = exchange::read_any(*options.score).read;
  }
  for (const std::string& m : read.messages) line(err, m);
  if (!read.ok()) {
    line(err, *read.error);
    return std::nullopt;
  }
  Score score = std::move(read.score);

  // A message without a change is a refusal; with a change it is a warning and work goes on.
  const auto apply = [&](const std::optional<std::string>& answer, auto command) {
    if (!answer) return true;
    const EditResult r = command(score, *answer);
    if (r.message) line(err, *r.message);
    return r.applied || !r.message;
  };
  if (!apply(options.transpose, transpose_answer)) return std::nullopt;
  if (!apply(options.semitones, transpose_semitones_answer)) return std::nullopt;
  if (!apply(options.bar_length, bar_length_answer)) return std::nullopt;
  return score;
}

int run_outputs(const Options& options, const Plan& plan, const Environment& env,
                std::ostream& err) {
  const std::optional<Score> score = load_and_edit(options, err);
  if (!score) return exit_status::kFailed;

  // All or nothing: a run that cannot finish does not start writing.
  for (const Output& output : plan.outputs) {
    if (!can_save(output.path)) {
      line(err, msg::kCannotSave + output.path);
      return exit_status::kFailed;
    }
  }

  bool qt_started = false;
  const ExportJob job{*score, options, env.app_dir};
  for (const Output& output : plan.outputs) {
    if (!output.exporter || !output.exporter->prepare) continue;
    try {
      output.exporter->prepare(job);
    } catch (const std::exception& e) {
      line(err, e.what());
      return exit_status::kFailed;
    }
  }
  for (const Output& output : plan.outputs) {
    try {
      if (!output.exporter) {
        save_file(output.path, sestav_xml(*score));
        continue;
      }
      if (output.exporter->needs_qt && !qt_started) {
        if (env.start_qt) env.start_qt();
        qt_started = true;
      }
      save_file(output.path, [&](ByteSink& out) { output.exporter->write(job, out); });
    } catch (const std::bad_alloc&) {
      line(err, msg::kCannotSave + output.path + ": nedostatek paměti.");
      return exit_status::kFailed;
    } catch (const std::exception& e) {
      line(err, e.what());
      return exit_status::kFailed;
    }
  }
  return exit_status::kOk;
}

}  // namespace ruvy::cli
