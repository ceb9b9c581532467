#include "score/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "score/messages.h"
#include "score/reasons.h"
#include "score/save_file_detail.h"

namespace ruvy {

namespace fs = std::filesystem;

namespace detail {
bool g_named_temporary_only = false;
std::function<int(const std::string& path)> g_write_error;
std::function<void()> g_before_rename;
}  // namespace detail

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;
// As the kernel counts symbolic links in one path.
constexpr int kMaxLinks = 40;
// The longest name one folder entry can have on the usual file systems.
constexpr std::size_t kMaxName = 255;

[[noreturn]] void fail(const std::string& shown, std::string reason) {
  throw SaveError(msg::kCannotSave + shown, std::move(reason));
}
[[noreturn]] void fail_errno(const std::string& shown, int error) {
  fail(shown, system_reason(error));
}
// A missing entry on the way to the folder is a missing folder, not a missing file.
[[noreturn]] void fail_folder(const std::string& shown, int error) {
  fail(shown, error == ENOENT ? std::string(msg::why::kNoFolder) : system_reason(error));
}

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
      if (detail::g_write_error) {
        if (const int injected = detail::g_write_error(shown_)) fail_errno(shown_, injected);
      }
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail_errno(shown_, errno);
      if (n == 0) fail(shown_, msg::why::kDiskFull);  // nothing more fits
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_;
  const std::string& shown_;
  std::string buffer_;
};

// Runs the producer into `fd`; a SaveError from the producer (its own sink use) is reported
// under the path as given, with its reason.
void produce_into(int fd, const std::string& shown, const Producer& produce) {
  FdSink sink(fd, shown);
  try {
    produce(sink);
  } catch (const SaveError& e) {
    fail(shown, e.reason());
  }
  sink.flush();
}

// Follows symbolic links by hand, so that a dangling one yields the name it points to.
// Returns the final path; `st` is its lstat, or errno ENOENT when nothing is there.
fs::path final_target(const std::string& shown, struct stat& st, bool& exists) {
  fs::path p = shown;
  for (int i = 0; i <= kMaxLinks; ++i) {
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) fail_folder(shown, errno);
      exists = false;
      return p;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return p;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n < 0) fail_errno(shown, errno);
    if (static_cast<std::size_t>(n) >= link.size()) fail(shown, msg::why::kLinkLoop);  // changing
    link.resize(static_cast<std::size_t>(n));
    const fs::path to = link;
    p = to.is_absolute() || p.parent_path().empty() ? to : p.parent_path() / to;
  }
  fail(shown, msg::why::kLinkLoop);
}

bool unnamed_files_usable() {
#ifdef O_TMPFILE
  // Linking an unnamed file into place goes through its /proc entry.
  return !detail::g_named_temporary_only && ::access("/proc/self/fd", F_OK) == 0;
#else
  return false;
#endif
}

void before_rename() {
  if (detail::g_before_rename) detail::g_before_rename();
}

// The new content of one regular file, complete in its temporary file, not yet in place.
// Dropped before it is put in place, it leaves the target and the folder as they were.
class Staged {
 public:
  Staged(const std::string& shown, const fs::path& target, const struct stat* old)
      : shown_(shown),
        target_(target),
        name_(target.filename().string()),
        tmp_(temporary_name_for(name_)),
        replacing_(old != nullptr) {
    if (old) old_ = *old;
  }
  Staged(const Staged&) = delete;
  Staged& operator=(const Staged&) = delete;
  ~Staged() {
    if (named_ && dir_.get() >= 0) ::unlinkat(dir_.get(), tmp_.c_str(), 0);
  }

  void write(const fs::path& folder, const Producer& produce) {
    // A rename would get past the file's own write protection: refuse as a plain write would.
    if (replacing_ && ::access(target_.c_str(), W_OK) != 0) fail_errno(shown_, errno);
    dir_.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir_.get() < 0) fail_folder(shown_, errno);
    // What an earlier save of this target left when it was killed goes first.
    ::unlinkat(dir_.get(), tmp_.c_str(), 0);

#ifdef O_TMPFILE
    if (unnamed_files_usable()) {
      file_.reset(::openat(dir_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
      if (file_.get() < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        fail_errno(shown_, errno);
    }
#endif
    unnamed_ = file_.get() >= 0;
    if (!unnamed_) {
      file_.reset(
          ::openat(dir_.get(), tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (file_.get() < 0) fail_errno(shown_, errno);
      named_ = true;
    }

    produce_into(file_.get(), shown_, produce);
    if (replacing_) keep_owner_and_mode();
    // The new content must be on disk before a name makes it the file.
    if (::fsync(file_.get()) != 0) fail_errno(shown_, errno);
  }

  void put_in_place() {
    if (unnamed_)
      link_into_place();
    else
      rename_named();
    if (!file_.close()) fail_errno(shown_, errno);
    // The new name must survive a power cut too.
    if (::fsync(dir_.get()) != 0) fail_errno(shown_, errno);
  }

 private:
  // The owner and group first: changing them may clear the set-id bits the mode then restores.
  // Where the process may not give the file away, it keeps what it may (the group, say).
  void keep_owner_and_mode() {
    struct stat now;
    if (::fstat(file_.get(), &now) != 0) fail_errno(shown_, errno);
    if (now.st_uid != old_.st_uid || now.st_gid != old_.st_gid) {
      if (::fchown(file_.get(), old_.st_uid, old_.st_gid) != 0 && now.st_gid != old_.st_gid)
        (void)::fchown(file_.get(), static_cast<uid_t>(-1), old_.st_gid);
    }
    if (::fchmod(file_.get(), old_.st_mode & 07777) != 0) fail_errno(shown_, errno);
  }

  // Gives the unnamed file its name, replacing what is there.
  void link_into_place() {
    const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
    const int dir = dir_.get();
    if (!replacing_) {
      if (::linkat(AT_FDCWD, self.c_str(), dir, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
      if (errno != EEXIST) fail_errno(shown_, errno);
      // Someone made the file meanwhile: replace it like any other.
    }
    // A link cannot replace; a rename can. The temporary name lives only between the two, and
    // the next save of this target removes it should the program die right there.
    if (::linkat(AT_FDCWD, self.c_str(), dir, tmp_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST) fail_errno(shown_, errno);
      ::unlinkat(dir, tmp_.c_str(), 0);  // left by a save killed since this one began
      if (::linkat(AT_FDCWD, self.c_str(), dir, tmp_.c_str(), AT_SYMLINK_FOLLOW) != 0)
        fail_errno(shown_, errno);
    }
    before_rename();
    if (::renameat(dir, tmp_.c_str(), dir, name_.c_str()) != 0) {
      const int error = errno;
      ::unlinkat(dir, tmp_.c_str(), 0);
      fail_errno(shown_, error);
    }
  }

  void rename_named() {
    // The name must still be this file's: another save of the same target may have taken it.
    struct stat mine, there;
    if (::fstat(file_.get(), &mine) != 0) fail_errno(shown_, errno);
    if (::fstatat(dir_.get(), tmp_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
      fail_errno(shown_, errno);
    if (mine.st_dev != there.st_dev || mine.st_ino != there.st_ino) {
      named_ = false;  // not ours to remove
      fail(shown_, system_reason(EBUSY));
    }
    before_rename();
    if (::renameat(dir_.get(), tmp_.c_str(), dir_.get(), name_.c_str()) != 0)
      fail_errno(shown_, errno);
    named_ = false;
  }

  const std::string& shown_;
  fs::path target_;
  std::string name_;
  std::string tmp_;
  bool replacing_;
  struct stat old_ {};
  Fd dir_;
  Fd file_;
  bool unnamed_ = false;
  bool named_ = false;  // the named temporary file exists and is ours
};

void write_directly(const std::string& shown, const char* path, const Producer& produce,
                    FifoOpen fifo) {
  const int wait = fifo == FifoOpen::fail_without_reader ? O_NONBLOCK : 0;
  Fd fd(::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | wait));
  if (fd.get() < 0) fail_errno(shown, errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(shown, errno);
  // It could have been swapped for a regular file meanwhile: that one is not to be truncated.
  if (!(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) fail(shown, msg::why::kOtherKind);
  // A reader is there: from here on the writes wait for it, as any writer's would.
  if (wait) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
      fail_errno(shown, errno);
  }
  produce_into(fd.get(), shown, produce);
  if (!fd.close()) fail_errno(shown, errno);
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
  if (::fcntl(fd, F_GETFL) == -1) fail(shown, msg::why::kNotOpen);
  produce_into(fd, shown, produce);
}

// Where a save's bytes go, decided once for both save_file and check_save.
enum class Kind { kDescriptor, kRegular, kMissing, kDevice, kRefused };

struct Destination {
  Kind kind = Kind::kRefused;
  const char* refusal = msg::why::kOtherKind;  // kRefused: why
  int fd = -1;                                 // kDescriptor
  fs::path target;                             // all but kDescriptor: the path with links followed
  fs::path folder;    // kRegular, kMissing: where the temporary file is made
  struct stat st {};  // kRegular, kDevice: the file there
};

// Throws SaveError where the links cannot be followed.
Destination destination(const std::string& path) {
  Destination d;
  if (path.empty()) {
    d.refusal = msg::why::kNoFile;
    return d;
  }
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
  if (exists && S_ISDIR(d.st.st_mode)) {
    d.refusal = msg::why::kIsFolder;
    return d;
  }
  if (exists && S_ISSOCK(d.st.st_mode)) {
    d.refusal = msg::why::kSocket;
    return d;
  }
  if (exists && !S_ISREG(d.st.st_mode)) return d;
  const std::string name = d.target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    d.refusal = msg::why::kIsFolder;  // "a/", "a/.": the folder itself
    return d;
  }
  d.folder = d.target.parent_path().empty() ? fs::path(".") : d.target.parent_path();
  d.kind = exists ? Kind::kRegular : Kind::kMissing;
  return d;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string temporary_name_for(std::string_view target) {
  static constexpr std::string_view kSuffix = ".ruvy-tmp";
  if (1 + target.size() + kSuffix.size() <= kMaxName)
    return "." + std::string(target) + std::string(kSuffix);
  // The target's name is too long to carry: one derived from it instead.
  char name[40];
  std::snprintf(name, sizeof name, ".ruvy-%016llx.tmp",
                static_cast<unsigned long long>(fnv1a(target)));
  return name;
}

void save_files(std::span<const SaveJob> jobs, FifoOpen fifo) {
  struct Stream {
    const SaveJob* job;
    Destination where;
  };
  std::vector<std::unique_ptr<Staged>> staged;
  std::vector<Stream> streams;
  for (const SaveJob& job : jobs) {
    Destination d = destination(job.path);
    switch (d.kind) {
      case Kind::kRegular:
      case Kind::kMissing: {
        auto file = std::make_unique<Staged>(job.path, d.target,
                                             d.kind == Kind::kRegular ? &d.st : nullptr);
        file->write(d.folder, job.produce);
        staged.push_back(std::move(file));
        break;
      }
      case Kind::kDescriptor:
      case Kind::kDevice:
        streams.push_back({&job, std::move(d)});
        break;
      case Kind::kRefused:
        fail(job.path, d.refusal);
    }
  }
  for (const auto& file : staged) file->put_in_place();
  for (const Stream& s : streams) {
    if (s.where.kind == Kind::kDescriptor)
      write_into_descriptor(s.job->path, s.where.fd, s.job->produce);
    else
      write_directly(s.job->path, s.where.target.c_str(), s.job->produce, fifo);
  }
}

void save_file(const std::string& path, const Producer& produce, FifoOpen fifo) {
  const SaveJob job{path, produce};
  save_files(std::span(&job, 1), fifo);
}

void save_file(const std::string& path, std::string_view bytes, FifoOpen fifo) {
  save_file(
      path, [bytes](ByteSink& out) { out.write(bytes); }, fifo);
}

void check_save(const std::string& path) {
  const Destination d = destination(path);
  switch (d.kind) {
    case Kind::kDescriptor:
      if (::fcntl(d.fd, F_GETFL) == -1) fail(path, msg::why::kNotOpen);
      return;
    case Kind::kDevice:
      if (::access(d.target.c_str(), W_OK) != 0) fail_errno(path, errno);
      return;
    case Kind::kRegular:
      if (::access(d.target.c_str(), W_OK) != 0) fail_errno(path, errno);
      [[fallthrough]];
    case Kind::kMissing: {
      // The temporary file is made in the folder, whatever the target allows.
      struct stat dir;
      if (::stat(d.folder.c_str(), &dir) != 0) fail_folder(path, errno);
      if (!S_ISDIR(dir.st_mode)) fail(path, msg::why::kNotAFolder);
      if (::access(d.folder.c_str(), W_OK | X_OK) != 0) fail_errno(path, errno);
      return;
    }
    case Kind::kRefused:
      fail(path, d.refusal);
  }
}

bool can_save(const std::string& path) {
  try {
    check_save(path);
    return true;
  } catch (const SaveError&) {
    return false;
  }
}

}  // namespace ruvy
