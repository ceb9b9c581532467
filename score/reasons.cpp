#include "score/reasons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "score/messages.h"

namespace ruvy {

std::string system_reason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return msg::why::kDiskFull;
    case EACCES:
    case EPERM:
      return msg::why::kAccessDenied;
    case EROFS:
      return msg::why::kReadOnlyDisk;
    case ENOENT:
      return msg::why::kNoFile;
    case ENOTDIR:
      return msg::why::kNotAFolder;
    case EISDIR:
      return msg::why::kIsFolder;
    case ENXIO:
      return msg::why::kNoReader;
    case EPIPE:
      return msg::why::kPipeClosed;
    case EFBIG:
      return msg::why::kFileTooBig;
    case ENAMETOOLONG:
      return msg::why::kNameTooLong;
    case ELOOP:
      return msg::why::kLinkLoop;
    case EIO:
      return msg::why::kDiskError;
    case ENOMEM:
      return msg::why::kNoMemory;
    case EBADF:
      return msg::why::kNotOpen;
    default:
      break;
  }
  const char* name = ::strerrorname_np(error);
  return std::string("systémová chyba ") + (name ? name : std::to_string(error));
}

std::string unreadable_reason(const std::string& path) {
  if (path.empty()) return msg::why::kNoFileChosen;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return system_reason(errno);
  if (S_ISDIR(st.st_mode)) return msg::why::kIsFolder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return system_reason(errno);
  ::close(fd);
  // A FIFO or a device has no size to judge by.
  if (S_ISREG(st.st_mode) && st.st_size == 0) return msg::why::kEmptyFile;
  return {};
}

std::string with_reason(std::string_view message, std::string_view reason, std::string_view joint) {
  std::string text(message);
  if (!reason.empty()) {
    text += joint;
    text += reason;
  }
  return text;
}

}  // namespace ruvy
