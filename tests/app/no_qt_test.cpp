// The command line links no Qt, and loads none for any output it writes; it opens the libraries
// only some formats need when they are needed. The dynamic loader's own trace (LD_DEBUG=libs)
// lists every library a run opens, dlopen'ed ones included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"
#include "tests/sound/melody.h"

namespace {

namespace fs = std::filesystem;
using ruvy::test::Outcome;

std::string command_output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  return text;
}

// The lines of the loader's trace that name `library`.
std::string lines_naming(const std::string& trace, const std::string& library) {
  std::string found;
  std::size_t start = 0;
  while (start < trace.size()) {
    const std::size_t end = std::min(trace.find('\n', start), trace.size());
    const std::string line = trace.substr(start, end - start);
    if (line.find(library) != std::string::npos) found += line + '\n';
    start = end + 1;
  }
  return found;
}

TEST(NoQt, TheCommandLineLinksNone) {
  const std::string libraries = command_output("ldd " + std::string(RUVY_BIN));
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
}

struct ExportRun {
  std::vector<std::string> options;
  const char* output;
};

void PrintTo(const ExportRun& run, std::ostream* os) {
  for (const auto& o : run.options) *os << o << ' ';
  *os << run.output;
}

class NoQtForOutput : public ::testing::TestWithParam<ExportRun> {
 protected:
  ruvy::testing::ScratchDir scratch;
  fs::path dir = scratch.path();
};

TEST_P(NoQtForOutput, LoadsNoQt) {
  const ExportRun& run = GetParam();
  if (std::string(run.output).ends_with(".wav") && !fs::exists(ruvy::test::kSoundfont))
    GTEST_SKIP() << "no soundfont at " << ruvy::test::kSoundfont;
  std::vector<std::string> args = run.options;
  if (std::string(run.output).ends_with(".wav")) {
    args.push_back("--soundfont");
    args.push_back(ruvy::test::kSoundfont);
  }
  const fs::path out = dir / run.output;
  args.insert(args.end(), {"--export", out.string(),
                           std::string(RUVY_SOURCE_DIR) + "/examples/pec-nam-spadla.xml"});
  const Outcome r = ruvy::test::run_program(RUVY_BIN, args, dir, ruvy::test::Screen::none, {},
                                            [] { setenv("LD_DEBUG", "libs", 1); });
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_GT(fs::file_size(out), 0u);
  // The trace is there, so a run that loaded Qt would say so.
  ASSERT_NE(r.err.find("calling init:"), std::string::npos) << r.err.substr(0, 2000);
  EXPECT_EQ(lines_naming(r.err, "libQt"), "");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, NoQtForOutput,
                         ::testing::Values(ExportRun{{}, "a.png"},
                                           ExportRun{{"--scale", "2"}, "a2.png"},
                                           ExportRun{{}, "a.svg"}, ExportRun{{}, "a.pdf"},
                                           ExportRun{{}, "a.musicxml"}, ExportRun{{}, "a.mxl"},
                                           ExportRun{{}, "a.ly"}, ExportRun{{}, "a.mid"},
                                           ExportRun{{}, "a.wav"}),
                         [](const ::testing::TestParamInfo<ExportRun>& info) {
                           std::string name = info.param.output;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

// The libraries only some formats need are opened when first used: a run that saves the score
// or writes MIDI loads neither the synthesiser nor the zip library.
TEST(OnDemand, SaveAndMidiLoadNeitherFluidSynthNorLibzip) {
  ruvy::testing::ScratchDir scratch;
  const std::string score = std::string(RUVY_SOURCE_DIR) + "/examples/pec-nam-spadla.xml";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"},
        std::vector<std::string>{"--save", (scratch.path() / "s.xml").string(), score},
        std::vector<std::string>{"--export", (scratch.path() / "s.mid").string(), score}}) {
    const Outcome r =
        ruvy::test::run_program(RUVY_BIN, args, scratch.path(), ruvy::test::Screen::none, {},
                                [] { setenv("LD_DEBUG", "libs", 1); });
    ASSERT_EQ(r.status, 0) << args.front() << ": " << r.err.substr(0, 2000);
    ASSERT_NE(r.err.find("calling init:"), std::string::npos);
    EXPECT_EQ(lines_naming(r.err, "libfluidsynth"), "") << args.front();
    EXPECT_EQ(lines_naming(r.err, "libzip"), "") << args.front();
  }
  // And the zip library is opened when a compressed MusicXML is written.
  const Outcome mxl = ruvy::test::run_program(
      RUVY_BIN, {"--export", (scratch.path() / "s.mxl").string(), score}, scratch.path(),
      ruvy::test::Screen::none, {}, [] { setenv("LD_DEBUG", "libs", 1); });
  ASSERT_EQ(mxl.status, 0);
  EXPECT_NE(lines_naming(mxl.err, "libzip"), "");
}

}  // namespace
