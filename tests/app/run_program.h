#pragma once
// Runs the program as a user would, for the end-to-end tests: arguments in, an exit status
// and the texts it printed out.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files.h"

namespace ruvy::test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

using ruvy::testing::read_bytes;
using ruvy::testing::write_bytes;

enum class Screen { keep, none };

// Standard output and error go to files in `dir`, so a chatty program cannot block on a full
// pipe. Screen::none takes the display away, as in CI: a run that would open the window cannot
// hang a test, and export must pick the offscreen platform itself.
// `input`, when given, is the program's standard input; `in_child` runs just before the
// program starts (to set a limit, say).
inline Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                           const fs::path& dir, Screen screen = Screen::keep,
                           const fs::path& input = {}, const std::function<void()>& in_child = {}) {
  const fs::path out = dir / "stdout", err = dir / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
      _exit(126);
    if (!input.empty() && !std::freopen(input.c_str(), "r", stdin)) _exit(126);
    if (screen == Screen::none) {
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    }
    if (in_child) in_child();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Outcome r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = read_bytes(out);
  r.err = read_bytes(err);
  return r;
}

}  // namespace ruvy::test
