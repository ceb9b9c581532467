// MusicXML in and out, next to expat alone parsing the same MusicXML file (the floor).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/big_scores.h"
#include "exchange/abc_reader.h"
#include "exchange/abc_writer.h"
#include "exchange/lilypond_writer.h"
#include "exchange/midi_reader.h"
#include "exchange/musicxml_reader.h"
#include "exchange/musicxml_writer.h"
#include "score/reader.h"
#include "score/writer.h"
#include "sound/midi.h"
#include "sound/notes.h"

namespace {

// Our MusicXML of the big score, written once per size.
const std::string& musicxml_text(std::size_t n) {
  static std::map<std::size_t, std::string> made;
  auto it = made.find(n);
  if (it == made.end())
    it = made.emplace(n, ruvy::exchange::to_musicxml(ruvy::bench::big_score(n))).first;
  return it->second;
}

std::string musicxml_file(std::size_t n) {
  const auto& dir = ruvy::bench::scratch_dir();
  const std::string path = (dir / ("score-" + std::to_string(n) + ".musicxml")).string();
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << musicxml_text(n);
  return path;
}

void BM_ReadMusicXml(benchmark::State& state) {
  const std::string path = musicxml_file(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    ruvy::ReadResult r = ruvy::exchange::read_musicxml_file(path);
    if (!r.ok()) state.SkipWithError("our MusicXML does not read back");
    benchmark::DoNotOptimize(r.score.elements.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: expat with empty handlers over the file, read into its buffer 64 KB at a time as
// the reader reads it.
void XMLCALL on_start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL on_end(void*, const XML_Char*) {}
void XMLCALL on_text(void*, const XML_Char*, int) {}

void BM_MusicXmlExpatFloor(benchmark::State& state) {
  const std::string path = musicxml_file(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    constexpr int kPiece = 1 << 16;
    bool ok = file != nullptr;
    for (bool last = false; ok && !last;) {
      void* buffer = XML_GetBuffer(parser, kPiece);
      const std::size_t n = buffer ? std::fread(buffer, 1, kPiece, file) : 0;
      last = n < kPiece;
      ok = buffer && XML_ParseBuffer(parser, static_cast<int>(n), last) == XML_STATUS_OK;
    }
    XML_ParserFree(parser);
    if (file) std::fclose(file);
    if (!ok) state.SkipWithError("the floor could not parse the file");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteMusicXml(benchmark::State& state) {
  const ruvy::Score score = ruvy::bench::big_score(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t bytes = 0;
    ruvy::exchange::write_musicxml(score, "", [&](std::string_view t) { bytes += t.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteLilyPond(benchmark::State& state) {
  const ruvy::Score score = ruvy::bench::big_score(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t bytes = 0;
    ruvy::exchange::write_lilypond(score, "", [&](std::string_view t) { bytes += t.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same tune as ABC and as a score file: our ABC of the big score (words and chords on every
// eighth element), and the score file of what reads back from it.
struct AbcPair {
  std::string abc, skladba;
};

const AbcPair& abc_files(std::size_t n) {
  static std::map<std::size_t, AbcPair> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  ruvy::Score score = ruvy::bench::big_score(n);
  const char* chords[] = {"C", "Ami", "F", "G7"};
  for (std::size_t i = 0; i < score.elements.size(); i += 8) {
    score.elements[i].text.set_akord(chords[(i / 8) % 4]);
    if (score.elements[i].is_note == 1) score.elements[i].text.set_slabika("la-");
  }
  const auto& dir = ruvy::bench::scratch_dir();
  AbcPair pair{(dir / ("tune-" + std::to_string(n) + ".abc")).string(),
               (dir / ("tune-" + std::to_string(n) + ".xml")).string()};
  const std::string abc = ruvy::exchange::to_abc(score, "tune");
  std::ofstream(pair.abc, std::ios::binary) << abc;
  std::ofstream(pair.skladba, std::ios::binary)
      << ruvy::sestav_xml(ruvy::exchange::read_abc_text(abc).score);
  return made.emplace(n, pair).first->second;
}

// Reading the tune as ABC next to reading it as a score file, in turns within each iteration:
// the time is the ABC reading's, the counters give both and their ratio.
void BM_ReadAbcVsScore(benchmark::State& state) {
  const AbcPair& files = abc_files(static_cast<std::size_t>(state.range(0)));
  using Clock = std::chrono::steady_clock;
  double abc_s = 0, score_s = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    ruvy::ReadResult abc = ruvy::exchange::read_abc_file(files.abc);
    const auto b = Clock::now();
    ruvy::ReadResult xml = ruvy::nacti(files.skladba);
    const auto c = Clock::now();
    if (!abc.ok() || !xml.ok() || abc.score.elements.size() != xml.score.elements.size())
      state.SkipWithError("the two files do not hold the same tune");
    benchmark::DoNotOptimize(abc.score.elements.data());
    benchmark::DoNotOptimize(xml.score.elements.data());
    const double abc_time = std::chrono::duration<double>(b - a).count();
    abc_s += abc_time;
    score_s += std::chrono::duration<double>(c - b).count();
    state.SetIterationTime(abc_time);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["abc_ms"] = abc_s / n * 1e3;
  state.counters["score_ms"] = score_s / n * 1e3;
  state.counters["ratio"] = score_s > 0 ? abc_s / score_s : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same tune as a MIDI file and as a score file: our MIDI export of the big score (a syllable
// on every eighth note) and the score file of what reads back from it.
const AbcPair& midi_files(std::size_t n) {
  static std::map<std::size_t, AbcPair> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  ruvy::Score score = ruvy::bench::big_score(n);
  for (std::size_t i = 0; i < score.elements.size(); i += 8)
    if (score.elements[i].is_note == 1) score.elements[i].text.set_slabika("la-");
  const auto& dir = ruvy::bench::scratch_dir();
  AbcPair pair{(dir / ("tune-" + std::to_string(n) + ".mid")).string(),
               (dir / ("tune-from-midi-" + std::to_string(n) + ".xml")).string()};
  const std::string midi =
      ruvy::midi_file(ruvy::note_events(score), ruvy::Tempo{}, ruvy::kDefaultProgram);
  std::ofstream(pair.abc, std::ios::binary) << midi;
  std::ofstream(pair.skladba, std::ios::binary)
      << ruvy::sestav_xml(ruvy::exchange::read_midi_bytes(midi).score);
  return made.emplace(n, pair).first->second;
}

// Reading the tune as MIDI next to reading it as a score file, in turns within each iteration:
// the time is the MIDI reading's, the counters give both and their ratio.
void BM_ReadMidiVsScore(benchmark::State& state) {
  const AbcPair& files = midi_files(static_cast<std::size_t>(state.range(0)));
  using Clock = std::chrono::steady_clock;
  double midi_s = 0, score_s = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    ruvy::ReadResult midi = ruvy::exchange::read_midi_file(files.abc);
    const auto b = Clock::now();
    ruvy::ReadResult xml = ruvy::nacti(files.skladba);
    const auto c = Clock::now();
    if (!midi.ok() || !xml.ok() || midi.score.elements.size() != xml.score.elements.size())
      state.SkipWithError("the two files do not hold the same tune");
    benchmark::DoNotOptimize(midi.score.elements.data());
    benchmark::DoNotOptimize(xml.score.elements.data());
    const double midi_time = std::chrono::duration<double>(b - a).count();
    midi_s += midi_time;
    score_s += std::chrono::duration<double>(c - b).count();
    state.SetIterationTime(midi_time);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["midi_ms"] = midi_s / n * 1e3;
  state.counters["score_ms"] = score_s / n * 1e3;
  state.counters["ratio"] = score_s > 0 ? midi_s / score_s : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ReadMidiVsScore)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAbcVsScore)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMusicXml)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicXmlExpatFloor)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMusicXml)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLilyPond)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
