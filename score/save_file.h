#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruvy {

class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;  // what(): "Nelze uložit soubor <path>"
};

// Where a save's bytes go. write() throws SaveError on the first failure; whatever was
// written is then never made the file.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // The path as the user gave it, for messages.
  virtual const std::string& path() const = 0;
};

using Producer = std::function<void(ByteSink&)>;

// The one way the program writes a file the user asked for (a score, an image, a sound).
//
// - "-" is standard output; /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are
//   written into the program's own descriptor, as a shell redirection would.
// - A regular file, or a link to one, is replaced whole or left as it was: the bytes go to an
//   unnamed file in the same folder (a named one only where the file system has no unnamed
//   files), are synced, linked into place, and the folder is synced. A crash leaves no litter.
//   The replaced file's permissions are kept; a file its owner cannot write is refused.
// - A FIFO or a character device is written into directly, as a shell redirection would.
// - A dangling link is written through to its target.
// - A folder or any other kind of file is refused and left alone.
//
// Every failure, the producer's own SaveError included, throws SaveError(kCannotSave + path).
// Any other exception from the producer passes through unchanged, the old file left whole.
void save_file(const std::string& path, const Producer& produce);
void save_file(const std::string& path, std::string_view bytes);

// Whether save_file could write `path` at all, before anything is made: "-", or a path whose
// folder exists and which is not a folder or a kind of file that is refused; a file to be
// replaced or made also needs a folder the user may write. Nothing is written.
bool can_save(const std::string& path);

}  // namespace ruvy
