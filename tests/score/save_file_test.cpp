#include "score/save_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "score/messages.h"
#include "score/save_file_detail.h"
#include "tests/files.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;

using testing::read_bytes;

class SaveFile : public ::testing::Test {
 protected:
  // One folder per test: ctest runs the cases side by side.
  testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();

  std::size_t files_in_dir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
  }
};

TEST_F(SaveFile, CreatesAndReplacesKeepingPermissions) {
  const fs::path path = dir / "skladba.xml";
  save_file(path.string(), "first");
  EXPECT_EQ(read_bytes(path), "first");

  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  save_file(path.string(), std::string(100000, 'x'));
  EXPECT_EQ(read_bytes(path), std::string(100000, 'x'));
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
  EXPECT_EQ(read_bytes(real), "new");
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
  EXPECT_EQ(read_bytes(path), "new");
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
  EXPECT_EQ(read_bytes(path), "old");
  EXPECT_EQ(files_in_dir(), 1u);
}

// What kind of file stands at a path, without following a link.
char kind(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return '-';
  return S_ISREG(st.st_mode)    ? 'f'
         : S_ISDIR(st.st_mode)  ? 'd'
         : S_ISLNK(st.st_mode)  ? 'l'
         : S_ISFIFO(st.st_mode) ? 'p'
         : S_ISCHR(st.st_mode)  ? 'c'
         : S_ISSOCK(st.st_mode) ? 's'
                                : '?';
}

std::string message(const std::string& path) { return std::string(msg::kCannotSave) + path; }

// Saves and returns the SaveError's text, or "" when it saved.
std::string try_save(const std::string& path, std::string_view text) {
  try {
    save_file(path, text);
    return "";
  } catch (const SaveError& e) {
    return e.what();
  }
}

TEST_F(SaveFile, AFifoIsWrittenIntoAndStaysAFifo) {
  const fs::path fifo = dir / "roura";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = read_bytes(fifo); });
  const std::string text(300'000, 'n');  // more than a pipe holds at once
  EXPECT_EQ(try_save(fifo.string(), text), "");
  reader.join();
  EXPECT_EQ(got, text);
  EXPECT_EQ(kind(fifo), 'p');
  EXPECT_EQ(files_in_dir(), 1u);
}

// Character devices made here, never the machine's own: a null device takes everything, a
// full one refuses every write.
TEST_F(SaveFile, ACharacterDeviceIsWrittenIntoAndNeverReplaced) {
  const fs::path null = dir / "nula", full = dir / "plno";
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "making device files needs root";
  EXPECT_EQ(try_save(null.string(), "text"), "");
  EXPECT_EQ(try_save(full.string(), "text"), message(full.string()));
  const fs::path link = dir / "odkaz";
  fs::create_symlink(null, link);
  EXPECT_EQ(try_save(link.string(), "text"), "");
  EXPECT_EQ(kind(null), 'c');
  EXPECT_EQ(kind(full), 'c');
  EXPECT_EQ(kind(link), 'l');
  EXPECT_EQ(files_in_dir(), 3u);
}

TEST_F(SaveFile, FoldersAndOtherKindsAreRefusedAndLeftAlone) {
  fs::create_directories(dir / "slozka");
  fs::create_symlink(dir / "slozka", dir / "odkaz-na-slozku");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (dir / "zasuvka").string();
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink("smycka", dir / "smycka");  // a link to itself
  const struct {
    fs::path path;
    char kind;
  } cases[] = {
      {dir / "slozka", 'd'}, {dir / "odkaz-na-slozku", 'l'}, {dir / "zasuvka", 's'},
      {dir / "smycka", 'l'}, {dir / "slozka" / "", 'd'},     {dir / "nic" / "x.xml", '-'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(try_save(c.path.string(), "text"), message(c.path.string())) << c.path;
    EXPECT_FALSE(can_save(c.path.string())) << c.path;
    EXPECT_EQ(kind(c.path), c.kind) << c.path;
  }
  ::close(sock);
  EXPECT_TRUE(fs::is_empty(dir / "slozka"));
  EXPECT_EQ(files_in_dir(), 4u);
}

TEST_F(SaveFile, ADanglingLinkIsWrittenThroughToItsTarget) {
  fs::create_directories(dir / "jinde");
  fs::create_symlink("jinde/cil.xml", dir / "odkaz");         // relative to the link's folder
  fs::create_symlink(dir / "odkaz", dir / "odkaz-na-odkaz");  // a chain
  EXPECT_TRUE(can_save((dir / "odkaz-na-odkaz").string()));
  EXPECT_EQ(try_save((dir / "odkaz-na-odkaz").string(), "new"), "");
  EXPECT_EQ(read_bytes(dir / "jinde" / "cil.xml"), "new");
  EXPECT_EQ(kind(dir / "odkaz"), 'l');
  EXPECT_EQ(kind(dir / "odkaz-na-odkaz"), 'l');
  // Into a folder that is not there it cannot go.
  fs::create_symlink("chybi/cil.xml", dir / "odkaz-nikam");
  EXPECT_EQ(try_save((dir / "odkaz-nikam").string(), "x"), message((dir / "odkaz-nikam").string()));
  EXPECT_EQ(kind(dir / "odkaz-nikam"), 'l');
}

TEST_F(SaveFile, NamesOfEveryLengthUpToTheLimitWithEitherKindOfTemporaryFile) {
  for (const bool named : {false, true}) {
    detail::g_named_temporary_only = named;
    for (std::size_t length = 245; length <= 255; ++length) {
      const fs::path path = dir / std::string(length, named ? 'n' : 'u');
      EXPECT_EQ(try_save(path.string(), "old"), "") << length;
      EXPECT_EQ(try_save(path.string(), "new"), "") << length;
      EXPECT_EQ(read_bytes(path), "new") << length;
      fs::remove(path);
    }
    EXPECT_EQ(try_save((dir / std::string(256, 'x')).string(), "x"),
              message((dir / std::string(256, 'x')).string()));
    EXPECT_EQ(files_in_dir(), 0u) << "named: " << named;
  }
  detail::g_named_temporary_only = false;
}

TEST_F(SaveFile, AProducerThatFailsLeavesTheOldFileWhole) {
  const fs::path path = dir / "skladba.xml";
  save_file(path.string(), "old");
  for (const bool named : {false, true}) {
    detail::g_named_temporary_only = named;
    EXPECT_THROW(save_file(path.string(),
                           [](ByteSink& out) {
                             out.write(std::string(200'000, 'x'));
                             throw std::runtime_error("kreslení selhalo");
                           }),
                 std::runtime_error);
    EXPECT_EQ(read_bytes(path), "old");
    EXPECT_EQ(files_in_dir(), 1u);
  }
  detail::g_named_temporary_only = false;
}

// A file-size limit stands in for a full disk: every write past it fails.
TEST_F(SaveFile, AWriteErrorIsReportedAndTheOldFileKept) {
  const fs::path path = dir / "obrazek.png";
  save_file(path.string(), "old");
  for (const std::size_t size : {std::size_t{5000}, std::size_t{70'000}, std::size_t{3'000'000}}) {
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
      _exit(try_save(path.string(), std::string(size, 'x')) == message(path.string()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << size;
    EXPECT_EQ(read_bytes(path), "old") << size;
    EXPECT_EQ(files_in_dir(), 1u) << size;
  }
}

// A process killed in the middle of writing leaves neither a torn file nor a temporary one.
TEST_F(SaveFile, KilledMidSaveLeavesNothingBehind) {
  const fs::path path = dir / "skladba.xml";
  save_file(path.string(), "old");
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    save_file(path.string(), [](ByteSink& out) {
      out.write(std::string(5'000'000, 'x'));
      ::raise(SIGKILL);
    });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_bytes(path), "old");
  EXPECT_EQ(files_in_dir(), 1u);
}

// The temporary file is made in the target's folder, so a folder the user cannot write refuses
// even a file the user may write, and can_save has to say so before a run starts writing.
// Root may write anything, so as root the checks run in a child that has dropped to an
// ordinary user, who then owns the file.
TEST_F(SaveFile, AFolderThatCannotBeWrittenRefusesAWritableFile) {
  const fs::path folder = dir / "jen-cteni";
  fs::create_directories(folder);
  const fs::path file = folder / "skladba.xml";
  save_file(file.string(), "old");
  const bool root = geteuid() == 0;
  if (root && ::chown(file.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot chown " << file;
  fs::permissions(dir, fs::perms::all);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);

  const std::string paths[] = {file.string(), (folder / "nova.xml").string()};
  for (const std::string& path : paths) {
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
      if (::access(file.c_str(), W_OK) != 0) _exit(4);
      if (can_save(path)) _exit(1);
      _exit(try_save(path, "new") == message(path) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "root without the right to change user";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << path << " 1: can_save said yes, 2: saved or wrong message, 4: file not writable";
  }
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(read_bytes(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
}

TEST_F(SaveFile, StandardOutputAndTheProgramsOwnDescriptors) {
  const fs::path out = dir / "vystup";
  for (const std::string name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      if (!std::freopen(out.c_str(), "a", stdout)) _exit(3);
      _exit(try_save(name, name + "\n").empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0) << name;
  }
  // Appended, as to a redirection: never replaced.
  EXPECT_EQ(read_bytes(out), "-\n/dev/stdout\n/dev/fd/1\n/proc/self/fd/1\n");
  EXPECT_EQ(try_save("/dev/fd/987", "x"), message("/dev/fd/987"));  // not open
  EXPECT_FALSE(can_save("/dev/fd/987"));
}

// Killed between giving the new file its temporary name and renaming it over the old one: the
// old file stays whole, the temporary one stays beside it, and the next save of that target
// removes it, even a save that fails.
TEST_F(SaveFile, ALeftoverOfASaveKilledBeforeItsRenameGoesWithTheNextSave) {
  const fs::path path = dir / "skladba.xml";
  const fs::path leftover = dir / temporary_name_for("skladba.xml");
  for (const bool named : {false, true}) {
    detail::g_named_temporary_only = named;
    save_file(path.string(), "old");
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      detail::g_before_rename = [] { ::raise(SIGKILL); };
      save_file(path.string(), "new");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "named: " << named;
    EXPECT_EQ(read_bytes(path), "old");
    EXPECT_EQ(read_bytes(leftover), "new") << "named: " << named;
    EXPECT_EQ(files_in_dir(), 2u);

    detail::g_write_error = [](const std::string&) { return ENOSPC; };
    EXPECT_THROW(save_file(path.string(), "newer"), SaveError);
    detail::g_write_error = nullptr;
    EXPECT_EQ(read_bytes(path), "old");
    EXPECT_EQ(files_in_dir(), 1u) << "named: " << named;
  }
  detail::g_named_temporary_only = false;
}

TEST_F(SaveFile, TheTemporaryNameIsTheTargetsOwnAndFitsAnyName) {
  EXPECT_EQ(temporary_name_for("skladba.xml"), ".skladba.xml.ruvy-tmp");
  const std::string longest(255, 'a'), other = std::string(254, 'a') + "b";
  EXPECT_LE(temporary_name_for(longest).size(), 255u);
  EXPECT_TRUE(temporary_name_for(longest).starts_with("."));
  EXPECT_NE(temporary_name_for(longest), temporary_name_for(other));
  EXPECT_EQ(temporary_name_for(longest), temporary_name_for(longest));
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  friend bool operator==(const Owner&, const Owner&) = default;
};
Owner owner_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// Root saving a user's private file gives it back to the user: owner, group and mode as they
// were, for either kind of temporary file.
TEST_F(SaveFile, RootSavingAUsersFileKeepsItsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
  const fs::path path = dir / "cizi.xml";
  for (const bool named : {false, true}) {
    detail::g_named_temporary_only = named;
    save_file(path.string(), "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65533), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    save_file(path.string(), "new");
    EXPECT_EQ(read_bytes(path), "new");
    EXPECT_EQ(owner_of(path), (Owner{65534, 65533, 0600})) << "named: " << named;
    EXPECT_EQ(files_in_dir(), 1u);
  }
  detail::g_named_temporary_only = false;
}

// A user who may write another's file but not give a file away: the new file is the user's,
// and keeps the mode.
TEST_F(SaveFile, AUserSavingAnothersFileKeepsTheModeAndBecomesTheOwner) {
  const fs::path path = dir / "spolecny.xml";
  save_file(path.string(), "old");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  fs::permissions(dir, fs::perms::all);
  const Owner before = owner_of(path);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (geteuid() == before.uid) _exit(4);
    _exit(try_save(path.string(), "new").empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "root without the right to change user";
  if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "needs root, to be a user who owns not the file";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_bytes(path), "new");
  EXPECT_EQ(owner_of(path).uid, 65534u);
  EXPECT_EQ(owner_of(path).mode, 0666u);
}

}  // namespace
}  // namespace ruvy
