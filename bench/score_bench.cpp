// Reading and writing a score file, next to the bare parse of the same file by expat (the floor).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <filesystem>

#include "bench/big_scores.h"
#include "score/reader.h"
#include "score/save_file.h"
#include "score/writer.h"

namespace {

// The size argument is part of the name, so an argument of 1000 gives out-1000.xml. BM_WriteScore
// and BM_ReadWriteScore with the same argument therefore write to the same file.
std::string out_path(const benchmark::State& state) {
  return (ruvy::bench::scratch_dir() / ("out-" + std::to_string(state.range(0)) + ".xml")).string();
}

// The input file is obtained before the loop, so only the reading is timed.
void BM_ReadScore(benchmark::State& state) {
  const std::string in = ruvy::bench::big_score_file(state.range(0));
  for (auto _ : state) {
    ruvy::ReadResult r = ruvy::nacti(in);
    // Keeps the parsed elements observable, so the optimizer cannot drop work whose result is
    // otherwise unused.
    benchmark::DoNotOptimize(r.score.elements.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteScore(benchmark::State& state) {
  const ruvy::Score score = ruvy::bench::big_score(state.range(0));
  const std::string out = out_path(state);
  // Building the XML text and saving it are timed together; the score itself is built once, ahead
  // of the loop.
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

// The floor: expat alone parsing the same file, read the same way (into the parser's buffer
// in 64 KB pieces), with no handlers. The reader's ratio to this is its own cost.
void BM_ExpatParseFloor(benchmark::State& state) {
  const std::string in = ruvy::bench::big_score_file(state.range(0));
  constexpr int kChunk = 1 << 16;
  for (auto _ : state) {
    std::FILE* f = std::fopen(in.c_str(), "rb");
    XML_Parser parser = XML_ParserCreate(nullptr);
    // A failed open skips the parse loop but still reaches the cleanup and the error report below.
    bool ok = f != nullptr;
    for (bool last = false; ok && !last;) {
      void* buffer = XML_GetBuffer(parser, kChunk);
      const std::size_t n = std::fread(buffer, 1, kChunk, f);
      // A short read marks the end. A file of exactly 131072 bytes takes two full reads, then a
      // third of 0 bytes, and that empty final call tells expat the document is complete.
      last = n < kChunk;
      ok = XML_ParseBuffer(parser, static_cast<int>(n), last) == XML_STATUS_OK;
    }
    benchmark::DoNotOptimize(ok);
    XML_ParserFree(parser);
    if (f) std::fclose(f);
    if (!ok) state.SkipWithError("the floor could not parse the file");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A score whose one note carries an attribute of `megabytes` MB: one token as long as the
// file. The floor parses the same file handed to expat whole, in one call.
std::string long_token_file(std::int64_t megabytes) {
  const auto& dir = ruvy::bench::scratch_dir();
  const std::string path = (dir / ("long-token-" + std::to_string(megabytes) + ".xml")).string();
  // An existing file is reused as it stands, so after changing the text built here, delete the old
  // file or change its name.
  if (!std::filesystem::exists(path)) {
    std::string text = "<skladba takt=\"4/4\">\r\n  <nota delka=\"1\" vyska=\"C\" x=\"";
    // Shifting by 20 turns megabytes into bytes: 10 gives 10485760 letters. The cast comes first,
    // so the shift is done in size_t.
    text.append(static_cast<std::size_t>(megabytes) << 20, 'a');
    text += "\"/>\r\n</skladba>";
    ruvy::save_file(path, text);
  }
  return path;
}

void BM_ReadLongToken(benchmark::State& state) {
  const std::string in = long_token_file(state.range(0));
  for (auto _ : state) {
    ruvy::ReadResult r = ruvy::nacti(in);
    // A refusal is reported as an error, so a quick rejection cannot pass for a fast read.
    if (!r.ok()) state.SkipWithError("the reader refused the file");
    benchmark::DoNotOptimize(r.score.elements.data());
  }
  // Counts the attribute's letters only; the few bytes of markup around them are left out.
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_ReadLongTokenFloor(benchmark::State& state) {
  const std::string in = long_token_file(state.range(0));
  for (auto _ : state) {
    std::FILE* f = std::fopen(in.c_str(), "rb");
    // Allocated and zero-filled in each iteration, so that cost is part of the floor's time.
    std::string text(std::filesystem::file_size(in), '\0');
    const bool read = f && std::fread(text.data(), 1, text.size(), f) == text.size();
    XML_Parser parser = XML_ParserCreate(nullptr);
    // The length goes in as an int, so the argument must stay below 2048 MB; XML_TRUE marks this
    // single call as the last.
    const bool ok = read && XML_Parse(parser, text.data(), static_cast<int>(text.size()),
                                      XML_TRUE) == XML_STATUS_OK;
    benchmark::DoNotOptimize(ok);
    XML_ParserFree(parser);
    if (f) std::fclose(f);
    if (!ok) state.SkipWithError("the floor could not parse the file");
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

}  // namespace

// The argument is in megabytes for the two long-token benchmarks and is the score size for those
// below.
BENCHMARK(BM_ReadLongToken)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLongTokenFloor)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadScore)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteScore)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWriteScore)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatParseFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
