#pragma once
// Runs a program no one here wrote (poppler-utils, which ./test.sh installs) on a test's file.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace ruvy::testing {

struct ToolRun {
  int status = -1;
  std::string out;
};

// Its exit status and standard output; a program that does not run is a failure.
inline ToolRun run_tool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  ToolRun result;
  if (!process.waitForFinished(60'000)) {
    ADD_FAILURE() << program.toStdString()
                  << " did not run: " << process.errorString().toStdString();
    return result;
  }
  result.status = process.exitCode();
  result.out = process.readAllStandardOutput().toStdString();
  return result;
}

}  // namespace ruvy::testing
