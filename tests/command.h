#pragma once
// Outside programs in the tests: a command's output and status.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace ruvy::testing {

struct Command {
  int status = -1;
  std::string out;
};

// Runs `line` through the shell (the caller quotes paths), standard output captured, standard
// error with it.
inline Command run_command(const std::string& line) {
  Command c;
  FILE* pipe = popen((line + " 2>&1").c_str(), "r");
  if (!pipe) return c;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) c.out.append(buffer, n);
  const int status = pclose(pipe);
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// MuseScore 3 reads `in` and writes `out` in the format of its extension (MusicXML, MIDI,
// PDF, ...), headless. Its status and what it printed.
inline Command musescore_convert(const std::filesystem::path& in,
                                 const std::filesystem::path& out) {
  return run_command("QT_QPA_PLATFORM=offscreen mscore3 -o " + quoted(out.string()) + " " +
                     quoted(in.string()));
}

}  // namespace ruvy::testing
