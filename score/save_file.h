#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruvy {

class SaveError : public std::runtime_error {
 public:
  // what(): "Nelze uložit soubor <path>"; reason(): why, in plain Czech ("disk je plný"), or
  // empty where nothing more is known.
  explicit SaveError(const std::string& message, std::string reason = {})
      : std::runtime_error(message), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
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

// Whether opening a FIFO waits for a reader, as a shell's redirection does, or fails at once
// when there is none (the window, which must not freeze).
enum class FifoOpen { wait_for_reader, fail_without_reader };

// The one way the program writes a file the user asked for (a score, an image, a sound).
//
// - "-" is standard output; /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are
//   written into the program's own descriptor, as a shell redirection would.
// - A regular file, or a link to one, is replaced whole or left as it was: the bytes go to an
//   unnamed file in the same folder (a named one only where the file system has no unnamed
//   files), are synced, linked into place, and the folder is synced. The one temporary name,
//   derived from the target's, is removed before a save of that target, so a crash leaves no
//   litter that outlives the next save. The replaced file's permissions, owner and group are
//   kept as far as the process may set them; a file its owner cannot write is refused.
// - A FIFO or a character device is written into directly, as a shell redirection would.
// - A dangling link is written through to its target.
// - A folder or any other kind of file is refused and left alone.
//
// Every failure, the producer's own SaveError included, throws SaveError(kCannotSave + path)
// with its reason. Any other exception from the producer passes through unchanged, the old
// file left whole.
void save_file(const std::string& path, const Producer& produce,
               FifoOpen fifo = FifoOpen::wait_for_reader);
void save_file(const std::string& path, std::string_view bytes,
               FifoOpen fifo = FifoOpen::wait_for_reader);

struct SaveJob {
  std::string path;
  Producer produce;
};

// Several files, all or none: every regular file is written whole to its temporary file
// first, and only when all of them are complete are they put in place, one after the other.
// A failure before that leaves every target as it was. Outputs that are written into (standard
// output, a FIFO, a device) come after the files are in place, in their order; a failure there
// leaves the files written.
void save_files(std::span<const SaveJob> jobs, FifoOpen fifo = FifoOpen::wait_for_reader);

// Throws the SaveError save_file would give for `path` when it could not write it at all,
// before anything is made: "-", or a path whose folder exists and which is not a folder or a
// kind of file that is refused; a file to be replaced or made also needs a folder the user
// may write. Nothing is written.
void check_save(const std::string& path);
bool can_save(const std::string& path);

// The temporary name a save of `target` (a name in its folder) uses: a hidden name derived
// from the target's, short enough for any name the folder can hold.
std::string temporary_name_for(std::string_view target);

}  // namespace ruvy
