// Reading and writing a score file, next to pugixml alone doing the same work (the floor).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <pugixml.hpp>

#include "bench/big_scores.h"
#include "score/reader.h"
#include "score/save_file.h"
#include "score/writer.h"

namespace {

std::string out_path(const benchmark::State& state) {
  return (std::filesystem::temp_directory_path() / "ruvy-bench" /
          ("out-" + std::to_string(state.range(0)) + ".xml"))
      .string();
}

void BM_ReadScore(benchmark::State& state) {
  const std::string in = ruvy::bench::big_score_file(state.range(0));
  for (auto _ : state) {
    ruvy::ReadResult r = ruvy::nacti(in);
    benchmark::DoNotOptimize(r.score.elements.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteScore(benchmark::State& state) {
  const ruvy::Score score = ruvy::bench::big_score(state.range(0));
  const std::string out = out_path(state);
  for (auto _ : state) ruvy::save_file(out, ruvy::sestav_xml(score));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadWriteScore(benchmark::State& state) {
  const std::string in = ruvy::bench::big_score_file(state.range(0));
  const std::string out = out_path(state);
  for (auto _ : state) {
    ruvy::ReadResult r = ruvy::nacti(in);
    ruvy::save_file(out, ruvy::sestav_xml(r.score));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: pugixml parsing the same file and serialising the document back to a file.
void BM_PugixmlFloor(benchmark::State& state) {
  const std::string in = ruvy::bench::big_score_file(state.range(0));
  const std::string out = out_path(state);
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_file(in.c_str());
    benchmark::DoNotOptimize(r.status);
    doc.save_file(out.c_str(), "  ", pugi::format_raw | pugi::format_no_declaration);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ReadScore)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteScore)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWriteScore)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
