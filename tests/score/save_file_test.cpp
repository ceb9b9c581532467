#include "score/save_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "score/messages.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SaveFile : public ::testing::Test {
 protected:
  // One folder per test: ctest runs the cases side by side.
  fs::path dir =
      fs::path(::testing::TempDir()) /
      ("ruvy-save-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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

TEST_F(SaveFile, CreatesAndReplacesKeepingPermissions) {
  const fs::path path = dir / "skladba.xml";
  save_file(path.string(), "first");
  EXPECT_EQ(slurp(path), "first");

  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  save_file(path.string(), std::string(100000, 'x'));
  EXPECT_EQ(slurp(path), std::string(100000, 'x'));
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(files_in_dir(), 1u);  // no temporary file left behind
}

TEST_F(SaveFile, WritesThroughASymbolicLink) {
  const fs::path real = dir / "real.xml";
  const fs::path link = dir / "link.xml";
  save_file(real.string(), "old");
  fs::create_symlink(real, link);
  save_file(link.string(), "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(real), "new");
}

TEST_F(SaveFile, FailuresNameThePathAndLeaveNothingBehind) {
  fs::create_directories(dir / "a-folder");
  const std::string cases[] = {(dir / "missing" / "x.xml").string(), (dir / "a-folder").string(),
                               ""};
  for (const std::string& path : cases) {
    try {
      save_file(path, "text");
      ADD_FAILURE() << "no error for " << path;
    } catch (const SaveError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(msg::kCannotSave) + path);
    }
  }
  EXPECT_EQ(files_in_dir(), 1u);  // only a-folder: no temporary file remains
  EXPECT_TRUE(fs::is_directory(dir / "a-folder"));
}

TEST_F(SaveFile, LongestFileNameCanBeSaved) {
  // 255 bytes is the usual limit for one name: the temporary file beside it must still fit.
  const fs::path path = dir / (std::string(251, 'a') + ".xml");
  save_file(path.string(), "old");
  save_file(path.string(), "new");
  EXPECT_EQ(slurp(path), "new");
  EXPECT_EQ(files_in_dir(), 1u);
}

// A read-only file is not to be written, even though a rename could replace it. Root may write
// anything, so as root the write runs in a child that has dropped to an ordinary user.
TEST_F(SaveFile, ReadOnlyFileIsRefusedAndKept) {
  const fs::path path = dir / "jen-cteni.xml";
  save_file(path.string(), "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::all);  // the folder stays writable for that user

  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    try {
      save_file(path.string(), "new");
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
