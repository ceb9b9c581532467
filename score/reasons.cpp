#include "score/reasons.h"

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

std::string with_reason(std::string_view message, std::string_view reason, std::string_view joint) {
  std::string text(message);
  if (!reason.empty()) {
    text += joint;
    text += reason;
  }
  return text;
}

}  // namespace ruvy
