// Whole runs of the program next to their floors, side by side in one run: every iteration
// starts the program and then its floor, and the counters give both times, their ratio and
// both peak memories. Figures only; nothing here passes or fails on time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/big_scores.h"
#include "score/reader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double ms = 0;
  double cpu_ms = 0;  // user and system time of the child: less swayed by a busy machine
  int status = -1;
};

// Runs `argv` with its output thrown away; the time is wall-clock.
Run run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  Run r;
  r.ms = std::chrono::duration<double, std::milli>(end - start).count();
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  r.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

fs::path scratch();

// The peak resident memory of one run, in MB, through GNU time: a child started straight from
// this large process would report this process's memory as its own peak. 0 without GNU time.
double peak_mb(const std::vector<std::string>& argv) {
  if (!fs::exists("/usr/bin/time")) return 0;
  const std::string report = (scratch() / "peak.txt").string();
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
  timed.insert(timed.end(), argv.begin(), argv.end());
  run(timed);
  // The figure is the last word: a failing run's report starts with its exit status.
  std::ifstream in(report);
  std::string word, last;
  while (in >> word) last = word;
  return last.empty() ? 0 : std::stod(last) / 1024;
}

fs::path scratch() { return ruvy::bench::scratch_dir(); }

// One program against its floor (or a peer), alternately, every iteration.
void side_by_side(benchmark::State& state, const std::vector<std::string>& ours,
                  const std::vector<std::string>& floor, int ours_status = 0) {
  double ours_ms = 0, floor_ms = 0, ours_cpu = 0, floor_cpu = 0;
  const double ours_mb = peak_mb(ours), floor_mb = peak_mb(floor);
  for (auto _ : state) {
    const Run a = run(ours);
    const Run b = run(floor);
    if (a.status != ours_status || b.status != 0) {
      state.SkipWithError(
          ("unexpected exit status " + std::to_string(a.status) + " / " + std::to_string(b.status))
              .c_str());
      return;
    }
    ours_ms += a.ms;
    floor_ms += b.ms;
    ours_cpu += a.cpu_ms;
    floor_cpu += b.cpu_ms;
    state.SetIterationTime(a.ms / 1000);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ruvy_ms"] = ours_ms / n;
  state.counters["floor_ms"] = floor_ms / n;
  state.counters["ratio"] = ours_ms / floor_ms;
  state.counters["cpu_ratio"] = ours_cpu / floor_cpu;
  state.counters["ruvy_MB"] = ours_mb;
  state.counters["floor_MB"] = floor_mb;
}

const std::string kRuvy = RUVY_BIN;

std::string small_score_file(std::size_t n) { return ruvy::bench::big_score_file(n); }

// The fixed cost of every run, next to a trivial C program.
void BM_Version(benchmark::State& state) {
  side_by_side(state, {kRuvy, "--version"}, {RUVY_FLOOR_TRIVIAL});
}

void BM_Save(benchmark::State& state) {
  const std::string in = small_score_file(state.range(0));
  const std::string out = (scratch() / "proc-save.xml").string();
  side_by_side(state, {kRuvy, "--save", out, in}, {RUVY_FLOOR_PARSE_SAVE, in, out + ".floor"});
}

// The same with a floor that makes its save as durable as the program's (synced file and
// folder).
void BM_SaveDurable(benchmark::State& state) {
  const std::string in = small_score_file(state.range(0));
  const std::string out = (scratch() / "proc-save.xml").string();
  side_by_side(state, {kRuvy, "--save", out, in},
               {RUVY_FLOOR_PARSE_SAVE, "--sync", in, out + ".floor"});
}

// The finished grey image of our own export, raw, so the floor encodes the same pixels.
std::string raw_of(const std::string& png, int& width, int& height) {
  QImage image(QString::fromStdString(png));
  image = image.convertToFormat(QImage::Format_Grayscale8);
  width = image.width();
  height = image.height();
  const std::string raw = png + ".raw";
  std::ofstream out(raw, std::ios::binary);
  for (int y = 0; y < height; ++y)
    out.write(reinterpret_cast<const char*>(image.constScanLine(y)), width);
  return raw;
}

// PNG export beside its floor, the same image encoded by libspng after the same parse; with
// `durable` the floor syncs its file and folder as the program's save does (on a busy disk the
// two syncs are most of a run's wall time).
void png_beside_floor(benchmark::State& state, bool durable, int scale = 1) {
  const std::string in = small_score_file(state.range(0));
  const std::string out =
      (scratch() / ("proc" + std::string(scale == 1 ? "" : "-x2") + ".png")).string();
  std::vector<std::string> ours = {kRuvy, "--export", out, in};
  if (scale != 1) ours.insert(ours.begin() + 1, {"--scale", std::to_string(scale)});
  if (run(ours).status != 0) {
    state.SkipWithError("export failed");
    return;
  }
  int w = 0, h = 0;
  const std::string raw = raw_of(out, w, h);
  std::vector<std::string> floor = {RUVY_FLOOR_PNG};
  if (durable) floor.push_back("--sync");
  floor.insert(floor.end(), {in, raw, std::to_string(w), std::to_string(h), out + ".floor.png"});
  side_by_side(state, ours, floor);
}

void BM_Png(benchmark::State& state) { png_beside_floor(state, false); }
void BM_PngDurable(benchmark::State& state) { png_beside_floor(state, true); }
// Twice the pixels each way: the drawing is the glyphs' twins, the image four times the size.
void BM_PngScale2(benchmark::State& state) { png_beside_floor(state, false, 2); }
void BM_PngScale2Durable(benchmark::State& state) { png_beside_floor(state, true, 2); }

// The peer: LilyPond engraving the same melody to PNG.
void BM_PngVsLilyPond(benchmark::State& state) {
  if (!fs::exists("/usr/bin/lilypond")) {
    state.SkipWithError("lilypond is not installed");
    return;
  }
  const std::string in = small_score_file(state.range(0));
  const fs::path ly = scratch() / "melody.ly";
  std::ofstream(ly) << ruvy::bench::lilypond_text(ruvy::nacti(in).score);
  const std::string out = (scratch() / "proc-ly.png").string();
  side_by_side(state, {kRuvy, "--export", out, in},
               {"/usr/bin/lilypond", "--png", "-o", (scratch() / "melody").string(), ly.string()});
  // How many times faster than LilyPond, by the wall clock and by CPU time.
  state.counters["ratio"] = 1 / state.counters["ratio"];
  state.counters["cpu_ratio"] = 1 / state.counters["cpu_ratio"];
}

// A melody of `notes` notes with sharps, dots, ledger lines and notes tied over bar lines.
constexpr const char* kMelodyNames[] = {"C", "E",   "Gis", "c", "e", "g",
                                        "a", "fis", "d",   "H", "h", "F"};
constexpr const char* kMelodyLengths[] = {"1", "0.5", "1.5", "1", "2", "0.5", "1", "3"};

fs::path melody_of_notes(int notes) {
  const fs::path file = scratch() / ("notes-" + std::to_string(notes) + ".xml");
  std::ofstream xml(file);
  xml << "<skladba takt=\"3/4\">";
  for (int i = 0; i < notes; ++i)
    xml << "<nota delka=\"" << kMelodyLengths[i % 8] << "\" vyska=\"" << kMelodyNames[i % 12]
        << "\"/>";
  xml << "</skladba>";
  return file;
}

// The same melody as ABC, for abc2midi: eighths as the unit, the tempo the program plays at.
fs::path melody_of_notes_abc(int notes) {
  const fs::path file = scratch() / ("notes-" + std::to_string(notes) + ".abc");
  std::ofstream abc(file);
  abc << "X:1\nT:melody\nM:3/4\nL:1/8\nQ:1/4=100\nK:C\n";
  const char* names[] = {"C", "E", "^G", "c", "e", "g", "a", "^f", "d", "B", "b", "F"};
  const char* lengths[] = {"2", "", "3", "2", "4", "", "2", "6"};
  for (int i = 0; i < notes; ++i) {
    abc << names[i % 12] << lengths[i % 8] << ' ';
    if (i % 16 == 15) abc << '\n';
  }
  abc << '\n';
  return file;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The peer for pages: LilyPond engraving the same 200-note melody to PDF, from the program's
// own LilyPond export, next to our whole --export .pdf run. Each iteration runs LilyPond once
// and ours five times, alternating; the figures are medians, so one run slowed by a busy
// machine does not decide the ratio.
void BM_PdfVsLilyPond(benchmark::State& state) {
  if (!fs::exists("/usr/bin/lilypond")) {
    state.SkipWithError("lilypond is not installed");
    return;
  }
  const fs::path in = melody_of_notes(static_cast<int>(state.range(0)));
  const fs::path ly = scratch() / "pages.ly";
  std::ofstream(ly) << ruvy::bench::lilypond_text(ruvy::nacti(in.string()).score);
  const std::vector<std::string> ours = {kRuvy, "--export", (scratch() / "pages.pdf").string(),
                                         in.string()};
  const std::vector<std::string> peer = {"/usr/bin/lilypond", "--pdf", "-o",
                                         (scratch() / "pages-ly").string(), ly.string()};
  std::vector<double> ours_ms, peer_ms, ours_cpu, peer_cpu;
  for (auto _ : state) {
    const Run p = run(peer);
    double slowest = 0;
    for (int k = 0; k < 5; ++k) {
      const Run o = run(ours);
      if (o.status != 0 || p.status != 0) {
        state.SkipWithError("unexpected exit status");
        return;
      }
      ours_ms.push_back(o.ms);
      ours_cpu.push_back(o.cpu_ms);
      slowest = std::max(slowest, o.ms);
    }
    peer_ms.push_back(p.ms);
    peer_cpu.push_back(p.cpu_ms);
    state.SetIterationTime(slowest / 1000);
  }
  state.counters["ruvy_ms"] = median(ours_ms);
  state.counters["floor_ms"] = median(peer_ms);
  state.counters["ratio"] = median(peer_ms) / median(ours_ms);  // times faster than LilyPond
  // The same by CPU time (user and system), which a busy machine sways less than the wall clock.
  state.counters["ruvy_cpu_ms"] = median(ours_cpu);
  state.counters["floor_cpu_ms"] = median(peer_cpu);
  state.counters["cpu_ratio"] = median(peer_cpu) / median(ours_cpu);
  state.counters["ruvy_MB"] = peak_mb(ours);
  state.counters["floor_MB"] = peak_mb(peer);
}

// A long melody in pages next to the bare parse and save of the same file: the time and the
// peak memory of the whole run beside the floor's.
void BM_PdfBig(benchmark::State& state) {
  const fs::path in = melody_of_notes(static_cast<int>(state.range(0)));
  side_by_side(state, {kRuvy, "--export", (scratch() / "big.pdf").string(), in.string()},
               {RUVY_FLOOR_PARSE_SAVE, in.string(), (scratch() / "big-floor.xml").string()});
}

// The same melody as melody_of_notes with a syllable under every note and a chord on every
// fourth, the song's title and author on page 1.
fs::path song_of_notes(int notes) {
  const fs::path file = scratch() / ("song-" + std::to_string(notes) + ".xml");
  std::ofstream xml(file);
  xml << "<skladba takt=\"3/4\" nazev=\"Píseň o dvou stech notách\" autor=\"lidová\">";
  const char* names[] = {"C", "E", "Gis", "c", "e", "g", "a", "fis", "d", "H", "h", "F"};
  const char* lengths[] = {"1", "0.5", "1.5", "1", "2", "0.5", "1", "3"};
  const char* words[] = {"Pec", "nám", "spad-", "la,", "kdo-", "pak", "ji", "po-", "sta-", "ví?"};
  const char* chords[] = {"C", "G7", "Ami", "F", "D", "Emi"};
  for (int i = 0; i < notes; ++i) {
    xml << "<nota delka=\"" << lengths[i % 8] << "\" vyska=\"" << names[i % 12] << "\" slabika=\""
        << words[i % 10] << "\"";
    if (i % 4 == 0) xml << " akord=\"" << chords[(i / 4) % 6] << "\"";
    xml << "/>";
  }
  xml << "</skladba>";
  return file;
}

// The cost of words and chords: the song's export next to the same melody's without them, in
// the same format, alternately; the ratio is song over melody.
void words_beside_melody(benchmark::State& state, const std::string& extension) {
  const int notes = static_cast<int>(state.range(0));
  const fs::path song = song_of_notes(notes), melody = melody_of_notes(notes);
  side_by_side(state,
               {kRuvy, "--export", (scratch() / ("song" + extension)).string(), song.string()},
               {kRuvy, "--export", (scratch() / ("melody" + extension)).string(), melody.string()});
}

void BM_WordsPng(benchmark::State& state) { words_beside_melody(state, ".png"); }
void BM_WordsPdf(benchmark::State& state) { words_beside_melody(state, ".pdf"); }

void BM_WindowStart(benchmark::State& state) {
  const std::string in = small_score_file(state.range(0));
  side_by_side(state, {RUVY_WINDOW_WALK, "--start", in}, {RUVY_FLOOR_QT_WINDOW, in});
}

// A PNG too wide to write: how long and how much memory until the refusal, next to the bare
// parse-and-save of the same file.
void BM_TooWidePng(benchmark::State& state) {
  const std::string in = small_score_file(state.range(0));
  side_by_side(state, {kRuvy, "--export", (scratch() / "wide.png").string(), in},
               {RUVY_FLOOR_PARSE_SAVE, in, (scratch() / "wide-floor.xml").string()}, 1);
}

// The synthesis floor: FluidSynth's own command-line player rendering our MIDI file of the same
// 200-note melody to WAV with the same soundfont, next to our whole --export .wav run.
void BM_WavVsFluidsynth(benchmark::State& state) {
  const std::string soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fs::exists("/usr/bin/fluidsynth") || !fs::exists(soundfont)) {
    state.SkipWithError("fluidsynth or timgm6mb-soundfont is not installed");
    return;
  }
  const fs::path in = scratch() / "melody-200.xml";
  {
    std::ofstream xml(in);
    xml << "<skladba takt=\"4/4\">";
    const char* names[] = {"C", "E", "G", "c", "e", "g", "a", "f", "d", "H"};
    for (int i = 0; i < state.range(0); ++i)
      xml << "<nota delka=\"" << (i % 3 == 0 ? "1" : "0.5") << "\" vyska=\"" << names[i % 10]
          << "\"/>";
    xml << "</skladba>";
  }
  const std::string mid = (scratch() / "melody-200.mid").string();
  if (run({kRuvy, "--export", mid, in.string()}).status != 0) {
    state.SkipWithError("MIDI export failed");
    return;
  }
  side_by_side(
      state,
      {kRuvy, "--soundfont", soundfont, "--export", (scratch() / "ours.wav").string(), in.string()},
      {"/usr/bin/fluidsynth", "-ni", "-q", "-F", (scratch() / "peer.wav").string(), "-r", "44100",
       soundfont, mid});
}

// MIDI export next to the peer, abc2midi making the MIDI file of the same melody from ABC, and
// to the floor under both of ours: expat's bare parse and save of the same score file, plain
// and as durable as our save (abc2midi syncs nothing), and to our export into standard output,
// which syncs nothing either. All five alternate in every iteration; the figures are medians.
void BM_MidiVsAbc2midi(benchmark::State& state) {
  if (!fs::exists("/usr/bin/abc2midi")) {
    state.SkipWithError("abc2midi is not installed");
    return;
  }
  const int notes = static_cast<int>(state.range(0));
  const std::string in = melody_of_notes(notes).string();
  const std::string abc = melody_of_notes_abc(notes).string();
  const std::vector<std::string> ours = {kRuvy, "--export", (scratch() / "ours.mid").string(), in};
  const std::vector<std::string> peer = {"/usr/bin/abc2midi", abc, "-o",
                                         (scratch() / "peer.mid").string()};
  const std::vector<std::string> parse = {RUVY_FLOOR_PARSE_SAVE, in,
                                          (scratch() / "floor.xml").string()};
  const std::vector<std::string> durable = {RUVY_FLOOR_PARSE_SAVE, "--sync", in,
                                            (scratch() / "floor.xml").string()};
  // The same export into standard output: what the run costs without a durable save's syncs.
  const std::vector<std::string> unsynced = {kRuvy, "--export", "-", "--format", "mid", in};
  std::vector<double> ours_ms, peer_ms, parse_ms, durable_ms, unsynced_ms, ours_cpu, peer_cpu,
      unsynced_cpu;
  for (auto _ : state) {
    const Run o = run(ours), p = run(peer), f = run(parse), d = run(durable), u = run(unsynced);
    if (o.status != 0 || p.status != 0 || f.status != 0 || d.status != 0 || u.status != 0) {
      state.SkipWithError("unexpected exit status");
      return;
    }
    ours_ms.push_back(o.ms);
    peer_ms.push_back(p.ms);
    parse_ms.push_back(f.ms);
    durable_ms.push_back(d.ms);
    unsynced_ms.push_back(u.ms);
    ours_cpu.push_back(o.cpu_ms);
    peer_cpu.push_back(p.cpu_ms);
    unsynced_cpu.push_back(u.cpu_ms);
    state.SetIterationTime(o.ms / 1000);
  }
  state.counters["ruvy_ms"] = median(ours_ms);
  state.counters["floor_ms"] = median(peer_ms);
  state.counters["ratio"] = median(ours_ms) / median(peer_ms);  // below 1: faster than abc2midi
  state.counters["parse_ms"] = median(parse_ms);
  state.counters["durable_ms"] = median(durable_ms);
  state.counters["stdout_ms"] = median(unsynced_ms);
  state.counters["stdout_ratio"] = median(unsynced_ms) / median(peer_ms);
  state.counters["cpu_ratio"] = median(ours_cpu) / median(peer_cpu);
  state.counters["stdout_cpu_ratio"] = median(unsynced_cpu) / median(peer_cpu);
  state.counters["ruvy_MB"] = peak_mb(ours);
  state.counters["floor_MB"] = peak_mb(peer);
}

// Compressed MusicXML next to the plain MusicXML export of the same melody, alternately; with
// both files' sizes.
void BM_MxlVsMusicXml(benchmark::State& state) {
  const std::string in = melody_of_notes(static_cast<int>(state.range(0))).string();
  const std::string mxl = (scratch() / "ours.mxl").string();
  const std::string plain = (scratch() / "ours.musicxml").string();
  side_by_side(state, {kRuvy, "--export", mxl, in}, {kRuvy, "--export", plain, in});
  state.counters["mxl_bytes"] = static_cast<double>(fs::file_size(mxl));
  state.counters["musicxml_bytes"] = static_cast<double>(fs::file_size(plain));
}

// Reading a long MusicXML file (our own export of the melody, about 70 MB at 290,000 notes) and
// writing the score to /dev/null, next to expat alone parsing the same file with empty handlers.
void BM_ReadMusicXmlVsExpat(benchmark::State& state) {
  const std::string in = melody_of_notes(static_cast<int>(state.range(0))).string();
  const std::string musicxml =
      (scratch() / ("read-" + std::to_string(state.range(0)) + ".musicxml")).string();
  if (!fs::exists(musicxml) && run({kRuvy, "--export", musicxml, in}).status != 0) {
    state.SkipWithError("MusicXML export failed");
    return;
  }
  side_by_side(state, {kRuvy, "--save", "/dev/null", musicxml}, {RUVY_FLOOR_EXPAT, musicxml});
  state.counters["input_MB"] = static_cast<double>(fs::file_size(musicxml)) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_ReadMusicXmlVsExpat)
    ->Arg(290000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MxlVsMusicXml)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MidiVsAbc2midi)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Version)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDurable)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png)->Arg(200)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDurable)->Arg(200)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngScale2)->Arg(200)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngScale2Durable)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordsPng)->Arg(200)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordsPdf)->Arg(200)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfBig)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngVsLilyPond)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfVsLilyPond)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowStart)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TooWidePng)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavVsFluidsynth)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
// Ten times the melody: the time grows, the memory does not.
BENCHMARK(BM_WavVsFluidsynth)
    ->Arg(2000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
