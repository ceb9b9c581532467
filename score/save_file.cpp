#include "score/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>

#include "score/messages.h"
#include "score/save_file_detail.h"

namespace ruvy {

namespace fs = std::filesystem;

namespace detail {
bool g_named_temporary_only = false;
}

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;
// As the kernel counts symbolic links in one path.
constexpr int kMaxLinks = 40;

[[noreturn]] void fail(const std::string& shown) { throw SaveError(msg::kCannotSave + shown); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Close and report whether the last buffered writes of the file system got through.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes in large pieces; a short write is continued, a failed one is fatal.
class FdSink final : public ByteSink {
 public:
  FdSink(int fd, const std::string& shown) : fd_(fd), shown_(shown) {
    buffer_.reserve(kBufferBytes);
  }

  void write(std::string_view bytes) override {
    if (buffer_.size() + bytes.size() <= kBufferBytes) {
      buffer_.append(bytes);
      return;
    }
    flush();
    if (bytes.size() >= kBufferBytes)
      write_all(bytes);
    else
      buffer_.append(bytes);
  }
  const std::string& path() const override { return shown_; }

  void flush() {
    write_all(buffer_);
    buffer_.clear();
  }

 private:
  void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(shown_);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_;
  const std::string& shown_;
  std::string buffer_;
};

// Runs the producer into `fd`; a SaveError from the producer (its own sink use) is reported
// under the path as given.
void produce_into(int fd, const std::string& shown, const Producer& produce) {
  FdSink sink(fd, shown);
  try {
    produce(sink);
  } catch (const SaveError&) {
    fail(shown);
  }
  sink.flush();
}

// Follows symbolic links by hand, so that a dangling one yields the name it points to.
// Returns the final path; `st` is its lstat, or errno ENOENT when nothing is there.
fs::path final_target(const std::string& shown, struct stat& st, bool& exists) {
  fs::path p = shown;
  for (int i = 0; i <= kMaxLinks; ++i) {
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) fail(shown);
      exists = false;
      return p;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return p;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) fail(shown);
    link.resize(static_cast<std::size_t>(n));
    const fs::path to = link;
    p = to.is_absolute() || p.parent_path().empty() ? to : p.parent_path() / to;
  }
  fail(shown);
}

std::string temporary_name() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  char name[40];
  // Short and fixed in length: the target's name may already be as long as names can be.
  std::snprintf(name, sizeof name, ".ruvy-%016llx.tmp", static_cast<unsigned long long>(rng()));
  return name;
}

bool unnamed_files_usable() {
#ifdef O_TMPFILE
  // Linking an unnamed file into place goes through its /proc entry.
  return !detail::g_named_temporary_only && ::access("/proc/self/fd", F_OK) == 0;
#else
  return false;
#endif
}

// Gives the file in `fd` the name `name` in `dir`, replacing what is there.
void link_into_place(const std::string& shown, int dir, int fd, const std::string& name,
                     bool replacing) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (!replacing) {
    if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) fail(shown);
    // Someone made the file meanwhile: replace it like any other.
  }
  // A link cannot replace; a rename can. The short-lived name is the only trace a crash
  // right here could leave.
  for (int attempt = 0;; ++attempt) {
    const std::string tmp = temporary_name();
    if (::linkat(AT_FDCWD, self.c_str(), dir, tmp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST && attempt < 16) continue;
      fail(shown);
    }
    if (::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
      ::unlinkat(dir, tmp.c_str(), 0);
      fail(shown);
    }
    return;
  }
}

void replace_regular(const std::string& shown, const fs::path& target, const fs::path& folder,
                     const struct stat* old, const Producer& produce) {
  const std::string name = target.filename().string();
  // A rename would get past the file's own write protection: refuse as a plain write would.
  if (old && ::access(target.c_str(), W_OK) != 0) fail(shown);
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) fail(shown);

  bool unnamed = false;
  std::string tmp;
  Fd file;
#ifdef O_TMPFILE
  if (unnamed_files_usable()) {
    file.reset(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() >= 0) {
      unnamed = true;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      fail(shown);
    }
  }
#endif
  if (!unnamed) {
    for (int attempt = 0; file.get() < 0; ++attempt) {
      tmp = temporary_name();
      const int fd =
          ::openat(dir.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        file.reset(fd);
      } else if (errno != EEXIST || attempt >= 16) {
        fail(shown);
      }
    }
  }
  const auto drop_named = [&] {
    if (!unnamed) ::unlinkat(dir.get(), tmp.c_str(), 0);
  };

  try {
    produce_into(file.get(), shown, produce);
    // Keep the permissions of the file being replaced.
    if (old && ::fchmod(file.get(), old->st_mode & 07777) != 0) fail(shown);
    // The new content must be on disk before a name makes it the file.
    if (::fsync(file.get()) != 0) fail(shown);
    if (unnamed) {
      link_into_place(shown, dir.get(), file.get(), name, old != nullptr);
    } else if (::renameat(dir.get(), tmp.c_str(), dir.get(), name.c_str()) != 0) {
      fail(shown);
    }
  } catch (...) {
    drop_named();
    throw;
  }
  if (!file.close()) fail(shown);
  // The new name must survive a power cut too.
  if (::fsync(dir.get()) != 0) fail(shown);
}

void write_directly(const std::string& shown, const char* path, const Producer& produce) {
  Fd fd(::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) fail(shown);
  struct stat st;
  // It could have been swapped for a regular file meanwhile: that one is not to be truncated.
  if (::fstat(fd.get(), &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) fail(shown);
  produce_into(fd.get(), shown, produce);
  if (!fd.close()) fail(shown);
}

// The names of the program's own open files: writing to one is writing into that descriptor,
// as a shell does, not replacing what it stands for (which may be a pipe, or a log that is
// being appended to).
std::optional<int> own_descriptor(std::string_view path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(folder)) continue;
    const std::string_view digits = path.substr(folder.size());
    int fd = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() &&
        digits.front() != '+' && fd >= 0)
      return fd;
  }
  return std::nullopt;
}

void write_into_descriptor(const std::string& shown, int fd, const Producer& produce) {
  if (::fcntl(fd, F_GETFL) == -1) fail(shown);
  produce_into(fd, shown, produce);
}

// Where a save's bytes go, decided once for both save_file and can_save.
enum class Kind { kDescriptor, kRegular, kMissing, kDevice, kRefused };

struct Destination {
  Kind kind = Kind::kRefused;
  int fd = -1;        // kDescriptor
  fs::path target;    // all but kDescriptor: the path with links followed
  fs::path folder;    // kRegular, kMissing: where the temporary file is made
  struct stat st {};  // kRegular, kDevice: the file there
};

// Throws SaveError where the links cannot be followed.
Destination destination(const std::string& path) {
  Destination d;
  if (path.empty()) return d;
  if (path == "-") {
    d.kind = Kind::kDescriptor;
    d.fd = STDOUT_FILENO;
    return d;
  }
  if (const auto fd = own_descriptor(path)) {
    d.kind = Kind::kDescriptor;
    d.fd = *fd;
    return d;
  }
  bool exists = false;
  d.target = final_target(path, d.st, exists);
  if (exists && (S_ISFIFO(d.st.st_mode) || S_ISCHR(d.st.st_mode))) {
    d.kind = Kind::kDevice;
    return d;
  }
  if (exists && !S_ISREG(d.st.st_mode)) return d;
  const std::string name = d.target.filename().string();
  if (name.empty() || name == "." || name == "..") return d;
  d.folder = d.target.parent_path().empty() ? fs::path(".") : d.target.parent_path();
  d.kind = exists ? Kind::kRegular : Kind::kMissing;
  return d;
}

}  // namespace

void save_file(const std::string& path, const Producer& produce) {
  const Destination d = destination(path);
  switch (d.kind) {
    case Kind::kDescriptor:
      return write_into_descriptor(path, d.fd, produce);
    case Kind::kRegular:
      return replace_regular(path, d.target, d.folder, &d.st, produce);
    case Kind::kMissing:
      return replace_regular(path, d.target, d.folder, nullptr, produce);
    case Kind::kDevice:
      return write_directly(path, d.target.c_str(), produce);
    case Kind::kRefused:
      break;
  }
  fail(path);
}

void save_file(const std::string& path, std::string_view bytes) {
  save_file(path, [bytes](ByteSink& out) { out.write(bytes); });
}

bool can_save(const std::string& path) {
  try {
    const Destination d = destination(path);
    switch (d.kind) {
      case Kind::kDescriptor:
        return ::fcntl(d.fd, F_GETFL) != -1;
      case Kind::kDevice:
        return ::access(d.target.c_str(), W_OK) == 0;
      case Kind::kRegular:
        if (::access(d.target.c_str(), W_OK) != 0) return false;
        [[fallthrough]];
      case Kind::kMissing: {
        // The temporary file is made in the folder, whatever the target allows.
        struct stat dir;
        return ::stat(d.folder.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) &&
               ::access(d.folder.c_str(), W_OK | X_OK) == 0;
      }
      case Kind::kRefused:
        return false;
    }
  } catch (const SaveError&) {
  }
  return false;
}

}  // namespace ruvy
