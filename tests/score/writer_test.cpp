#include "score/writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "score/messages.h"
#include "score/reader.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Writer, ExactText) {
  Score score;
  score.takt = 3;
  score.elements = {{2, 1, 22}, {3, 1, 21}, {4, 0, 0}, {0, 0, 0}, {1, 1, 0}};
  EXPECT_EQ(sestav_xml(score),
            "<skladba takt=\"3/4\">\r\n"
            "  <nota delka=\"1\" vyska=\"g\"/>\r\n"
            "  <nota delka=\"1.5\" vyska=\"fis\"/>\r\n"
            "  <pomlka delka=\"2\"/>\r\n"
            "  <pomlka delka=\"0\"/>\r\n"
            "  <nota delka=\"0.5\" vyska=\"C\"/>\r\n"
            "</skladba>");
}

TEST(Writer, QuarterBeats) {
  const std::pair<float, const char*> cases[] = {{8, "4"}, {6, "3"},  {3, "1.5"},        {1, "0.5"},
                                                 {0, "0"}, {12, "6"}, {32767, "16383.5"}};
  for (auto [eighths, text] : cases) {
    Score score;
    score.elements = {{eighths, 0, 0}};
    EXPECT_EQ(sestav_xml(score), std::string("<skladba takt=\"4/4\">\r\n  <pomlka delka=\"") +
                                     text + "\"/>\r\n</skladba>");
  }
}

TEST(Writer, AnyBarLengthIsWrittenAndOnlyThreeToFiveReadBack) {
  Score score;
  score.takt = 7;
  score.elements = {{2, 1, 14}};
  const std::string xml = sestav_xml(score);
  EXPECT_EQ(xml.substr(0, 22), "<skladba takt=\"7/4\">\r\n");
  EXPECT_EQ(nacti_text(xml).error, std::string(msg::kBadBarLength));
}

TEST(Writer, EveryReachableCodeReadsBack) {
  Score score;
  for (int code = 0; code <= 26; ++code)
    score.elements.push_back({3, 1, static_cast<std::int16_t>(code)});
  score.min_vyska = 0;
  score.max_vyska = 26;
  const ReadResult r = nacti_text(sestav_xml(score));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.score, score);
  EXPECT_NE(sestav_xml(score).find("vyska=\"Eis\""), std::string::npos);
}

TEST(Writer, ExamplesRoundTripByteForByte) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(RUVY_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".xml") continue;
    ++seen;
    const ReadResult r = nacti(entry.path().string());
    ASSERT_TRUE(r.ok()) << entry.path();
    EXPECT_TRUE(r.messages.empty()) << entry.path();
    EXPECT_GT(r.score.elements.size(), 10u);
    EXPECT_EQ(sestav_xml(r.score), slurp(entry.path())) << entry.path();
  }
  EXPECT_GE(seen, 3);
}

TEST(Writer, SkippedSlotsComeBackAsZeroRests) {
  const ReadResult r =
      nacti_text("<skladba takt=\"4/4\"><!--x--><nota delka=\"1\" vyska=\"c\"/><akord/></skladba>");
  ASSERT_TRUE(r.ok());
  const ReadResult again = nacti_text(sestav_xml(r.score));
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again.messages.empty());
  EXPECT_EQ(again.score, r.score);
}

class AtomicWrite : public ::testing::Test {
 protected:
  // One folder per test: ctest runs the cases side by side.
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("ruvy-writer-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::size_t files_in_dir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
  }
};

TEST_F(AtomicWrite, CreatesAndReplacesKeepingPermissions) {
  const fs::path path = dir / "skladba.xml";
  write_file_atomic(path.string(), "first");
  EXPECT_EQ(slurp(path), "first");

  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  write_file_atomic(path.string(), std::string(100000, 'x'));
  EXPECT_EQ(slurp(path), std::string(100000, 'x'));
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(files_in_dir(), 1u);  // no temporary file left behind
}

TEST_F(AtomicWrite, WritesThroughASymbolicLink) {
  const fs::path real = dir / "real.xml";
  const fs::path link = dir / "link.xml";
  write_file_atomic(real.string(), "old");
  fs::create_symlink(real, link);
  write_file_atomic(link.string(), "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(real), "new");
}

TEST_F(AtomicWrite, FailuresNameThePathAndLeaveNothingBehind) {
  fs::create_directories(dir / "a-folder");
  const std::string cases[] = {(dir / "missing" / "x.xml").string(), (dir / "a-folder").string(),
                               ""};
  for (const std::string& path : cases) {
    try {
      write_file_atomic(path, "text");
      ADD_FAILURE() << "no error for " << path;
    } catch (const SaveError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(msg::kCannotSave) + path);
    }
  }
  EXPECT_EQ(files_in_dir(), 1u);  // only a-folder: no temporary file remains
  EXPECT_TRUE(fs::is_directory(dir / "a-folder"));
}

TEST_F(AtomicWrite, LongestFileNameCanBeSaved) {
  // 255 bytes is the usual limit for one name: the temporary file beside it must still fit.
  const fs::path path = dir / (std::string(251, 'a') + ".xml");
  write_file_atomic(path.string(), "old");
  write_file_atomic(path.string(), "new");
  EXPECT_EQ(slurp(path), "new");
  EXPECT_EQ(files_in_dir(), 1u);
}

// A read-only file is not to be written, even though a rename could replace it. Root may write
// anything, so as root the write runs in a child that has dropped to an ordinary user.
TEST_F(AtomicWrite, ReadOnlyFileIsRefusedAndKept) {
  const fs::path path = dir / "jen-cteni.xml";
  write_file_atomic(path.string(), "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::all);  // the folder stays writable for that user

  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    try {
      write_file_atomic(path.string(), "new");
    } catch (const SaveError& e) {
      _exit(std::string(e.what()) == std::string(msg::kCannotSave) + path.string() ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "root without the right to change user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written anyway, 2: wrong message";
  EXPECT_EQ(slurp(path), "old");
  EXPECT_EQ(files_in_dir(), 1u);
}

}  // namespace
}  // namespace ruvy
