#include "app/cli.h"

#include <array>
#include <ostream>
#include <vector>

#include "score/edit.h"
#include "score/reader.h"
#include "score/writer.h"

#ifndef RUVY_VERSION
#define RUVY_VERSION "0"
#endif

namespace ruvy::cli {

namespace {

struct ValueOption {
  std::string_view name;
  std::optional<std::string> Options::*field;
};

// Options that take a value. A new one needs a row here, a field in Options and a line of help.
constexpr std::array<ValueOption, 4> kValueOptions = {{
    {"--transpose", &Options::transpose},
    {"--bar-length", &Options::bar_length},
    {"--save", &Options::save},
    {"--export", &Options::export_path},
}};

ParseResult usage_error(std::string message) {
  ParseResult r;
  r.error = std::move(message);
  return r;
}

void line(std::ostream& err, std::string_view text) { err << text << '\n'; }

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
    const ValueOption* option = nullptr;
    for (const auto& candidate : kValueOptions) {
      if (candidate.name == name) option = &candidate;
    }
    if (!option) return usage_error("neznámá volba: " + std::string(name));
    std::string value;
    if (eq != std::string_view::npos) {
      value = std::string(arg.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      value = std::string(args[++i]);  // taken as it is, so "--transpose -3" works
    } else {
      return usage_error("volba " + std::string(name) + " potřebuje hodnotu");
    }
    auto& field = o.*(option->field);
    if (field) return usage_error("volba " + std::string(name) + " je zadána dvakrát");
    field = std::move(value);
  }
  return result;
}

ParseResult parse_args(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_args(args);
}

std::string usage_text() {
  return "Použití: ruvy-bin [PARTITURA]\n"
         "        ruvy-bin [--transpose K] [--bar-length T] [--save SOUBOR] [--export OBRÁZEK]\n"
         "                 PARTITURA\n"
         "Podrobnosti vypíše „ruvy-bin --help“.\n";
}

std::string help_text() {
  return "Použití: ruvy-bin [PARTITURA]\n"
         "        ruvy-bin [--transpose K] [--bar-length T] [--save SOUBOR] [--export OBRÁZEK]\n"
         "                 PARTITURA\n"
         "\n"
         "Bez voleb otevře okno s partiturou PARTITURA; bez ní se na soubor zeptá.\n"
         "S volbami pracuje bez okna: načte partituru, upraví ji, uloží do souboru SOUBOR\n"
         "a vykreslí do obrázku OBRÁZEK. Zadejte --save, --export nebo obojí.\n"
         "\n"
         "  --transpose K    posune všechny noty o K kroků (+1 přidá nebo ubere křížek,\n"
         "                   +2 posune o stupeň výš), jako tlačítko Transpozice\n"
         "  --bar-length T   nová délka taktu v čtvrťových dobách, jako tlačítko\n"
         "                   Zmen delku taktu\n"
         "  --save SOUBOR    uloží partituru do souboru SOUBOR (může to být i PARTITURA);\n"
         "                   soubor se buď celý nahradí, nebo zůstane, jak byl\n"
         "  --export OBRÁZEK vykreslí partituru jako v okně do obrázku .png (15 twipů\n"
         "                   na pixel) nebo .svg\n"
         "  --help           vypíše tuto nápovědu\n"
         "  --version        vypíše verzi programu\n"
         "\n"
         "K a T jsou celá čísla, případně s desetinnou čárkou nebo tečkou (zaokrouhlí se).\n"
         "Nejprve se provede transpozice, potom změna délky taktu.\n"
         "Zprávy se vypisují na standardní chybový výstup, každá na jeden řádek.\n"
         "\n"
         "Návratový kód: 0 hotovo, 1 partituru nelze načíst, úprava byla odmítnuta,\n"
         "soubor nelze uložit nebo partituru nelze vykreslit, 2 chybné použití.\n";
}

std::string version_text() { return std::string("ruvy ") + RUVY_VERSION + "\n"; }

std::optional<Score> load_and_edit(const Options& options, std::ostream& err) {
  if (!options.score) return std::nullopt;
  ReadResult read = nacti(*options.score);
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
  if (!apply(options.bar_length, bar_length_answer)) return std::nullopt;
  return score;
}

int run_save(const Options& options, std::ostream& err) {
  const std::optional<Score> score = load_and_edit(options, err);
  if (!score) return exit_status::kFailed;
  try {
    write_file_atomic(*options.save, sestav_xml(*score));
  } catch (const SaveError& e) {
    line(err, e.what());
    return exit_status::kFailed;
  }
  return exit_status::kOk;
}

}  // namespace ruvy::cli
