#pragma once
// The PNG the command line exports of a score file: what the window's view must show, pixel for
// pixel, at the same scale.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <string>

#include "tests/ui/run_tool.h"

namespace ruvy::testing {

// `--export` of `score` into a PNG beside it at `scale`, read back in 8-bit grey; null when the
// export failed.
inline QImage exported_png(const std::filesystem::path& score, int scale = 1) {
  const std::filesystem::path png =
      score.parent_path() / (score.stem().string() + "-x" + std::to_string(scale) + ".png");
  QStringList args{"--export", QString::fromStdString(png.string())};
  if (scale != 1) args << "--scale" << QString::number(scale);
  args << QString::fromStdString(score.string());
  const ToolRun run = run_tool(QStringLiteral(RUVY_BIN), args);
  EXPECT_EQ(run.status, 0) << run.out;
  return QImage(QString::fromStdString(png.string()), "png")
      .convertToFormat(QImage::Format_Grayscale8);
}

// A grab of the window's view in the same 8-bit grey (the view is black on white unless
// something is selected or sounding).
inline QImage grey(const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8); }

}  // namespace ruvy::testing
