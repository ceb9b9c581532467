// Runs the program as a user would: arguments in, messages on stderr, an exit status, a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "run_program.h"
#include "tests/sound/melody.h"

namespace {

namespace fs = std::filesystem;

using ruvy::test::Outcome;
using ruvy::test::read_bytes;
using ruvy::test::write_bytes;

Outcome run(const std::vector<std::string>& args, const fs::path& dir, bool no_display = false) {
  return ruvy::test::run_program(RUVY_BIN, args, dir,
                                 no_display ? ruvy::test::Screen::none : ruvy::test::Screen::keep);
}

const std::string kScore =
    "<skladba takt=\"4/4\">\r\n"
    "  <nota delka=\"1\" vyska=\"E\"/>\r\n"
    "  <pomlka delka=\"0.5\"/>\r\n"
    "  <nota delka=\"1.5\" vyska=\"e\"/>\r\n"
    "</skladba>";

class CommandLine : public ::testing::Test {
 protected:
  ruvy::testing::ScratchDir scratch;
  fs::path dir = scratch.path();
  fs::path score = dir / "skladba.xml";
  fs::path out = dir / "vysledek.xml";

  void SetUp() override {
    write_bytes(score, kScore);
    write_bytes(out, "old");
  }

  Outcome save(std::vector<std::string> options) {
    options.insert(options.end(), {"--save", out.string(), score.string()});
    return run(options, dir);
  }
};

TEST_F(CommandLine, SavesTheWrittenForm) {
  const Outcome r = save({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_bytes(out), kScore);
}

TEST_F(CommandLine, TransposesThenChangesTheBarLength) {
  const Outcome r = save({"--transpose", "+1", "--bar-length=3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_bytes(out),
            "<skladba takt=\"3/4\">\r\n"
            "  <nota delka=\"1\" vyska=\"Eis\"/>\r\n"
            "  <pomlka delka=\"0.5\"/>\r\n"
            "  <nota delka=\"1.5\" vyska=\"eis\"/>\r\n"
            "</skladba>");
}

TEST_F(CommandLine, TransposesBySemitonesKeepingTheMelody) {
  // E e +1 semitone: F f, never the nameless Eis; the rest stays a rest. The key of C moves
  // up with them to D flat.
  Outcome r = save({"--transpose-semitones", "+1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_bytes(out),
            "<skladba takt=\"4/4\" tonina=\"Des\">\r\n"
            "  <nota delka=\"1\" vyska=\"F\"/>\r\n"
            "  <pomlka delka=\"0.5\"/>\r\n"
            "  <nota delka=\"1.5\" vyska=\"f\"/>\r\n"
            "</skladba>");
  // After the steps, before the bar length: E +2 steps = F, then -1 semitone = E (in H major).
  r = save({"--transpose-semitones=-1", "--transpose", "2", "--bar-length", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(read_bytes(out).starts_with(
      "<skladba takt=\"3/4\" tonina=\"H\">\r\n  <nota delka=\"1\" vyska=\"E\"/>"))
      << read_bytes(out);
  // e is 16 semitones above C, h is 23; E is 4.
  write_bytes(out, "old");
  r = save({"--transpose-semitones", "8"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(" h"), std::string::npos) << r.err;
  EXPECT_EQ(read_bytes(out), "old");
  r = save({"--transpose-semitones", "-5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(" C"), std::string::npos) << r.err;
  EXPECT_EQ(read_bytes(out), "old");
  // Without an output it is a usage error, as the other edits.
  EXPECT_EQ(run({"--transpose-semitones", "1", score.string()}, dir, true).status, 2);
}

TEST_F(CommandLine, RefusalsWriteNothing) {
  const struct {
    std::vector<std::string> options;
    const char* err;
  } cases[] = {
      {{"--transpose", "9"}, "moc velký posun nahoru\n"},
      {{"--transpose", "-5"}, "moc velký posun dolů\n"},
      {{"--transpose", "abc"}, "neplatný vstup\n"},
      {{"--transpose", "40000"}, "neplatný vstup\n"},
      {{"--bar-length", "0"}, "neplatný vstup\n"},
      {{"--bar-length", "-4"}, "neplatný vstup\n"},
      // the transposition comes first and stops the run
      {{"--bar-length", "0", "--transpose", "9"}, "moc velký posun nahoru\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = save(c.options);
    EXPECT_EQ(r.status, 1) << c.options.front() << " " << c.options[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_bytes(out), "old");
  }
}

// The score's message as the Parts give it, then why: a folder, a file the user may not read,
// an empty MusicXML file.
TEST_F(CommandLine, AScoreThatCannotBeOpenedSaysWhy) {
  fs::create_directories(dir / "slozka");
  EXPECT_EQ(run({"--save", out.string(), (dir / "slozka").string()}, dir).err,
            "Chybějící atribut, nemohu pokračovat: je to složka\n");
  write_bytes(dir / "prazdna.musicxml", "");
  EXPECT_EQ(run({"--save", out.string(), (dir / "prazdna.musicxml").string()}, dir).err,
            "Soubor nelze přečíst jako MusicXML: soubor je prázdný\n");
  // Root may read anything: as root the program runs as an ordinary user.
  fs::permissions(score, fs::perms::owner_write);
  fs::permissions(dir, fs::perms::all);
  const Outcome r =
      ruvy::test::run_program(RUVY_BIN, {"--save", (dir / "jinam.xml").string(), score.string()},
                              dir, ruvy::test::Screen::keep, {}, [] {
                                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                                  _exit(3);
                              });
  if (r.status == 3) GTEST_SKIP() << "root without the right to change user";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Chybějící atribut, nemohu pokračovat: přístup odepřen\n");
  EXPECT_EQ(read_bytes(out), "old");
}

TEST_F(CommandLine, BarLengthWarningGoesOn) {
  // Past 32 beats no signature can be drawn: warned, and done all the same.
  const Outcome r = save({"--bar-length", "33"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Zadaný počet neodpovídá zadání, přesto se pokusím o transkripci\n");
  EXPECT_TRUE(read_bytes(out).starts_with("<skladba takt=\"33/4\">\r\n  <nota"));
  const Outcome seven = save({"--bar-length", "7"});
  EXPECT_EQ(seven.status, 0);
  EXPECT_EQ(seven.err, "");
  EXPECT_TRUE(read_bytes(out).starts_with("<skladba takt=\"7/4\">\r\n  <nota"));
}

TEST_F(CommandLine, EmptyValueChangesNothing) {
  const Outcome r = save({"--transpose", "", "--bar-length="});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_bytes(out), kScore);
}

TEST_F(CommandLine, SavesOverTheScoreItself) {
  out = score;
  const Outcome r = save({"--transpose", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(read_bytes(score).find("vyska=\"F\""), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 4)
      << "only skladba.xml, vysledek.xml, stdout, stderr";
}

TEST_F(CommandLine, SkippedElementsAreReportedAndSavedAsZeroRests) {
  write_bytes(
      score,
      "<skladba takt=\"3/4\"><!-- úvod --><akord/><nota delka=\"1\" vyska=\"c\"/></skladba>");
  const Outcome r = save({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Přeskakuji neplatný element (komentář)\nPřeskakuji neplatný element akord\n");
  EXPECT_EQ(read_bytes(out),
            "<skladba takt=\"3/4\">\r\n  <pomlka delka=\"0\"/>\r\n  <pomlka delka=\"0\"/>\r\n"
            "  <nota delka=\"1\" vyska=\"c\"/>\r\n</skladba>");
}

TEST_F(CommandLine, UnreadableScoresEndWithTheirMessage) {
  const struct {
    const char* content;  // nullptr: no file at all
    const char* err;
  } cases[] = {
      {nullptr, "Chybějící atribut, nemohu pokračovat: soubor neexistuje\n"},
      {"", "Chybějící atribut, nemohu pokračovat: soubor je prázdný\n"},
      {"<skladba takt=\"4/4\">\n<nota",
       "Chybějící atribut, nemohu pokračovat: chyba XML na řádku 2\n"},
      {"<skladba takt=\"6/16\"><nota delka=\"1\" vyska=\"c\"/></skladba>",
       "Neplatná délka taktu\n"},
      {"<skladba takt=\"4/4\"><akord/><nota delka=\"1\" vyska=\"B\"/></skladba>",
       "Přeskakuji neplatný element akord\nChybějící atribut, nemohu pokračovat\n"},
      {"<skladba takt=\"4/4\"><nota delka=\"-1\" vyska=\"c\"/></skladba>",
       "Chybějící atribut, nemohu pokračovat\n"},
  };
  for (const auto& c : cases) {
    fs::remove(score);
    if (c.content) write_bytes(score, c.content);
    const Outcome r = save({"--transpose", "1"});
    EXPECT_EQ(r.status, 1) << (c.content ? c.content : "(missing)");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_bytes(out), "old");
  }
}

TEST_F(CommandLine, FileThatCannotBeWritten) {
  out = dir / "no-such-folder" / "x.xml";
  const Outcome r = save({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nelze uložit soubor " + out.string() + ": složka neexistuje\n");
}

TEST_F(CommandLine, SavesOntoSpecialFilesAsARedirectionWould) {
  // The program's standard output by name prints the score.
  Outcome r = run({"--save", "/dev/stdout", score.string()}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kScore);
  r = run({"--save", "-", score.string()}, dir);
  EXPECT_EQ(r.out, kScore);
  // Standard input as the score.
  r = ruvy::test::run_program(RUVY_BIN, {"--transpose", "1", "--save", out.string(), "-"}, dir,
                              ruvy::test::Screen::keep, score);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_bytes(out).find("vyska=\"Eis\""), std::string::npos);
  // A folder is refused and kept.
  fs::create_directories(dir / "slozka");
  r = run({"--save", (dir / "slozka").string(), score.string()}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nelze uložit soubor " + (dir / "slozka").string() + ": je to složka\n");
  EXPECT_TRUE(fs::is_directory(dir / "slozka"));
}

// Killed at any moment while it saves a large score, the program leaves the old file or the
// new one, whole, and nothing else.
// The kill injected by strace at the one step a temporary name exists, between the link and
// the rename: the old file stays whole beside the new one under the target's temporary name,
// and the next save of the target takes it away.
TEST_F(CommandLine, KilledAtTheRenameLeavesALeftoverTheNextSaveRemoves) {
  if (std::system("strace -qq -o /dev/null true 2>/dev/null") != 0)
    GTEST_SKIP() << "strace is missing or may not trace here";
  const auto names = [&] {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(dir)) all.push_back(entry.path().filename());
    std::sort(all.begin(), all.end());
    return all;
  };
  const Outcome killed = ruvy::test::run_program(
      "/usr/bin/strace",
      {"-qq", "-o", "/dev/null", "-e", "inject=renameat:signal=KILL", RUVY_BIN, "--transpose", "2",
       "--save", out.string(), score.string()},
      dir);
  EXPECT_NE(killed.status, 0);
  EXPECT_EQ(read_bytes(out), "old");
  const std::string leftover = ".vysledek.xml.ruvy-tmp";
  EXPECT_EQ(names(), (std::vector<std::string>{leftover, "skladba.xml", "stderr", "stdout",
                                               "vysledek.xml"}));
  const std::string transposed = read_bytes(dir / leftover);
  EXPECT_NE(transposed, "old");

  EXPECT_EQ(save({"--transpose", "2"}).status, 0);
  EXPECT_EQ(read_bytes(out), transposed);
  EXPECT_EQ(names(), (std::vector<std::string>{"skladba.xml", "stderr", "stdout", "vysledek.xml"}));
}

TEST_F(CommandLine, KilledWhileSavingLeavesNoLitter) {
  // Only an unnamed temporary file vanishes with the process; where the file system has none,
  // the save falls back to a named one, which a kill leaves behind.
  const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "no O_TMPFILE on the file system of " << dir;
  ::close(probe);
  std::string big = "<skladba takt=\"4/4\">\r\n";
  for (int i = 0; i < 150'000; ++i) big += "  <nota delka=\"1\" vyska=\"E\"/>\r\n";
  big += "</skladba>";
  write_bytes(score, big);
  const std::string saved = [&] {
    EXPECT_EQ(save({"--transpose", "2"}).status, 0);
    return read_bytes(out);
  }();
  int old_seen = 0, new_seen = 0, leftovers_seen = 0;
  for (int trial = 0; trial < 12; ++trial) {
    write_bytes(out, "old");
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      execl(RUVY_BIN, RUVY_BIN, "--transpose", "2", "--save", out.c_str(), score.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15 * trial));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string now = read_bytes(out);
    EXPECT_TRUE(now == "old" || now == saved) << "trial " << trial << ": " << now.size();
    (now == "old" ? old_seen : new_seen)++;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // A kill in the few instructions between the link and the rename leaves the new file whole
    // under the temporary name (the test above); the next save takes it away.
    const std::string leftover = ".vysledek.xml.ruvy-tmp";
    if (!names.empty() && names.front() == leftover) {
      ++leftovers_seen;
      EXPECT_EQ(read_bytes(dir / leftover), saved) << "trial " << trial;
      EXPECT_EQ(now, "old") << "trial " << trial;
      EXPECT_EQ(save({"--transpose", "2"}).status, 0);
      names.erase(names.begin());
      EXPECT_FALSE(fs::exists(dir / leftover)) << "trial " << trial;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"skladba.xml", "stderr", "stdout", "vysledek.xml"}))
        << "trial " << trial;
  }
  std::cout << "killed before the new file was in place: " << old_seen << ", after: " << new_seen
            << ", between the link and the rename: " << leftovers_seen << "\n";
}

// Without an output option the window opens; with no screen to open it on, one line says so.
TEST_F(CommandLine, TheWindowWithoutADisplay) {
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{score.string()}}) {
    const Outcome r = run(args, dir, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--export"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The window is a program of its own beside the command line, which starts it in its place.
TEST_F(CommandLine, WithoutTheWindowProgramBesideItTheWindowCannotStart) {
  const fs::path alone = dir / "alone";
  fs::create_directories(alone);
  fs::copy_file(RUVY_BIN, alone / "ruvy-bin");
  fs::permissions(alone / "ruvy-bin", fs::perms::owner_exec, fs::perm_options::add);
  const Outcome r = ruvy::test::run_program((alone / "ruvy-bin").string(), {score.string()}, dir,
                                            ruvy::test::Screen::none);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("Nelze spustit okno programu " + (alone / "ruvy-window").string()))
      << r.err;
  // The command line alone still writes its outputs.
  EXPECT_EQ(ruvy::test::run_program((alone / "ruvy-bin").string(), {"--version"}, dir).status, 0);
}

// The window program takes only a score: started by hand with the command line's work, it says
// so and opens nothing.
TEST_F(CommandLine, TheWindowProgramLeavesOutputsToTheCommandLine) {
  const std::string window = (fs::path(RUVY_BIN).parent_path() / "ruvy-window").string();
  const std::vector<std::string> cases[] = {
      {"--export", (dir / "a.png").string(), score.string()},
      {"--save", out.string(), score.string()},
      {"--version"},
      {"--scale", "2", score.string()},
      {"-"},
  };
  for (const auto& args : cases) {
    const Outcome r = ruvy::test::run_program(window, args, dir, ruvy::test::Screen::none);
    EXPECT_EQ(r.status, 2) << args.front() << ": " << r.err;
    EXPECT_NE(r.err.find("Použití: ruvy-window"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "a.png"));
  EXPECT_EQ(read_bytes(out), "old");
}

TEST_F(CommandLine, UsageErrors) {
  const std::vector<std::string> cases[] = {
      {"--save", out.string()},  // no score
      {"--bogus", score.string()},
      {"--save"},
      {"--save", out.string(), score.string(), "extra.xml"},
      {"-"},  // standard input, but no output: the window cannot save back to it
      // Options of outputs, without one: not the window.
      {"--scale", "2", score.string()},
      {"--paper", "letter", score.string()},
      {"--staff-size", "2", score.string()},
  };
  for (const auto& args : cases) {
    const Outcome r = run(args, dir, true);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args.front());
    EXPECT_NE(r.err.find("Použití: ruvy-bin"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(read_bytes(out), "old");
  EXPECT_TRUE(run({"--bogus"}, dir).err.starts_with("ruvy-bin: neznámá volba: --bogus\n"));
}

TEST_F(CommandLine, HelpAndVersion) {
  const Outcome help = run({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Použití: ruvy-bin"));
  EXPECT_EQ(help.err, "");
  const Outcome version = run({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "ruvy 1.0.0\n");
}

TEST_F(CommandLine, MessagesNameTheProgramAsItWasStarted) {
  // The installed program is started through a link named ruvy.
  const fs::path link = dir / "ruvy";
  fs::create_symlink(RUVY_BIN, link);
  for (const auto& [program, name] : {std::pair{link.string(), std::string("ruvy")},
                                      std::pair{std::string(RUVY_BIN), std::string("ruvy-bin")}}) {
    const Outcome help = ruvy::test::run_program(program, {"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Použití: " + name + " [PARTITURA]\n        " + name + " "))
        << help.out;
    const Outcome bad = ruvy::test::run_program(program, {"--bogus"}, dir);
    EXPECT_TRUE(bad.err.starts_with(name + ": neznámá volba: --bogus\n")) << bad.err;
    EXPECT_NE(bad.err.find("„" + name + " --help“"), std::string::npos) << bad.err;
  }
}

TEST_F(CommandLine, ExamplesSaveUnchanged) {
  for (const auto& entry : fs::directory_iterator(fs::path(RUVY_SOURCE_DIR) / "examples")) {
    score = entry.path();
    const Outcome r = save({});
    EXPECT_EQ(r.status, 0) << score;
    EXPECT_EQ(read_bytes(out), read_bytes(score)) << score;
  }
}

}  // namespace

namespace {

std::string command_output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  return text;
}

// The dynamic loader's own account of the libraries a run opens (LD_DEBUG), on standard error.
std::string libraries_opened(const std::vector<std::string>& args, const fs::path& dir) {
  const Outcome r = ruvy::test::run_program(RUVY_BIN, args, dir, ruvy::test::Screen::none, {},
                                            [] { setenv("LD_DEBUG", "files", 1); });
  EXPECT_EQ(r.status, 0) << r.err;
  return r.err;
}

// The command line links no Qt.
TEST(Libraries, TheCommandLineLinksNoQt) {
  const std::string linked = command_output("ldd " + std::string(RUVY_BIN));
  ASSERT_NE(linked.find("libc.so"), std::string::npos) << linked;
  EXPECT_EQ(linked.find("libQt"), std::string::npos) << linked;
}

// No run with outputs loads Qt, whatever it writes: PNG at every scale, SVG and PDF are drawn
// without it. The libraries only some formats need are opened by those alone: FluidSynth by
// WAV, libdeflate by writing .mxl and libzip by reading it, cairo by what cairo draws, libspng
// by PNG, Pango by pages with text.
TEST_F(CommandLine, EachRunLoadsOnlyTheLibrariesItsOutputsNeed) {
  const struct {
    std::vector<std::string> args;
    std::vector<const char*> loads;  // of the libraries opened on demand, below
  } runs[] = {
      {{"--version"}, {}},
      {{"--help"}, {}},
      {{"--save", out.string(), score.string()}, {}},
      {{"--transpose", "2", "--export", (dir / "a.ly").string(), score.string()}, {}},
      {{"--export", (dir / "a.musicxml").string(), score.string()}, {}},
      {{"--export", (dir / "a.mxl").string(), score.string()}, {"libdeflate"}},
      {{"--save", (dir / "from-mxl.xml").string(), (dir / "a.mxl").string()}, {"libzip"}},
      {{"--export", (dir / "a.mid").string(), score.string()}, {}},
      {{"--soundfont", ruvy::test::kSoundfont, "--export", (dir / "a.wav").string(),
        score.string()},
       {"libfluidsynth"}},
      {{"--export", (dir / "a.png").string(), score.string()}, {"libcairo", "libspng"}},
      {{"--scale", "2", "--export", (dir / "b.png").string(), score.string()},
       {"libcairo", "libspng"}},
      {{"--export", (dir / "a.svg").string(), score.string()}, {}},
      // Its title and page numbers are Latin text, shaped without Pango.
      {{"--export", (dir / "a.pdf").string(), score.string()}, {"libcairo", "libharfbuzz"}},
  };
  for (const auto& run : runs) {
    const std::string& what = run.args.size() > 2 ? run.args[run.args.size() - 2] : run.args[0];
    if (what.ends_with(".wav") && !fs::exists(ruvy::test::kSoundfont)) {
      ADD_FAILURE() << "no soundfont at " << ruvy::test::kSoundfont;
      continue;
    }
    const std::string opened = libraries_opened(run.args, dir);
    ASSERT_NE(opened.find("libc.so"), std::string::npos) << what << ": no loader report";
    EXPECT_EQ(opened.find("libQt"), std::string::npos) << what;
    for (const char* library : {"libfluidsynth", "libzip", "libdeflate", "libspng", "libcairo",
                                "libharfbuzz", "libpango"}) {
      const bool expected = std::find_if(run.loads.begin(), run.loads.end(), [&](const char* l) {
                              return std::string_view(l) == library;
                            }) != run.loads.end();
      EXPECT_EQ(opened.find(library) != std::string::npos, expected) << what << ": " << library;
    }
  }
}

}  // namespace
