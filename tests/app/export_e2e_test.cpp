// --export run as a user runs it: the program, its glyph folder, a score, an image out.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "cairo/strip_image.h"
#include "render/layout.h"
#include "run_program.h"
#include "score/reader.h"

namespace {

namespace fs = std::filesystem;

using ruvy::test::Outcome;
using ruvy::test::read_bytes;
using ruvy::test::write_bytes;

Outcome run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
  return ruvy::test::run_program(program, args, dir, ruvy::test::Screen::none);
}

// The children of an example's root, repeated until there are at least `elements` of them.
std::string long_score(int elements) {
  const std::string example = read_bytes(RUVY_SOURCE_DIR "/examples/pec-nam-spadla.xml");
  const auto body_start = example.find('>') + 1;
  const auto body_end = example.rfind("</skladba>");
  const std::string body = example.substr(body_start, body_end - body_start);
  int per_copy = 0;
  for (auto at = body.find("<nota"); at != std::string::npos; at = body.find("<nota", at + 1))
    ++per_copy;
  for (auto at = body.find("<pomlka"); at != std::string::npos; at = body.find("<pomlka", at + 1))
    ++per_copy;
  std::string score = example.substr(0, body_start);
  for (int n = 0; n < elements; n += per_copy) score += body;
  return score + "</skladba>";
}

class Export : public ::testing::Test {
 protected:
  ruvy::testing::ScratchDir scratch;
  fs::path dir = scratch.path();
  const std::string example = RUVY_SOURCE_DIR "/examples/pec-nam-spadla.xml";

  void SetUp() override {
    QImageReader::setAllocationLimit(0);  // a long score's picture passes Qt's default 128 MB
  }

  Outcome ruvy(const std::vector<std::string>& args) { return run(RUVY_BIN, args, dir); }
};

TEST_F(Export, PngOfAnExample) {
  const fs::path out = dir / "pec.PNG";  // the extension in any case
  const Outcome r = ruvy({"--export", out.string(), example});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Nelze"), std::string::npos) << r.err;
  const QImage png(QString::fromStdString(out.string()), "png");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.height(), 137);
  EXPECT_GT(png.width(), 617);  // longer than the window
  // The staff's top line crosses the whole picture.
  for (int x = 0; x < png.width(); x += 50) EXPECT_LT(qGray(png.pixel(x, 39)), 128) << x;
}

TEST_F(Export, SvgAfterTheEditsAndTheSave) {
  const fs::path saved = dir / "posunuta.xml", out = dir / "pec.svg";
  const Outcome r = ruvy({"--transpose", "-2", "--bar-length", "3", "--save", saved.string(),
                          "--export", out.string(), example});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_bytes(saved).starts_with("<skladba takt=\"3/4\">"));
  const std::string svg = read_bytes(out);
  EXPECT_NE(svg.find("<svg "), std::string::npos);
  EXPECT_NE(svg.find("height=\"137\""), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

TEST_F(Export, OtherExtensionsAreUsageErrors) {
  for (const char* name : {"pec.jpg", "pec", "pec.png.txt"}) {
    const fs::path out = dir / name;
    const Outcome r = ruvy({"--export", out.string(), example});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_NE(r.err.find("Použití: ruvy-bin"), std::string::npos) << name;
    EXPECT_FALSE(fs::exists(out)) << name;
  }
  EXPECT_EQ(ruvy({"--export", (dir / "a.png").string()}).status, 2);  // no score
}

TEST_F(Export, FailuresEndWithStatusOneAndNoImage) {
  // A program (with its modules) copied away from its glyph images cannot draw.
  const fs::path lonely = dir / "ruvy-bin";
  fs::copy_file(RUVY_BIN, lonely);
  for (const auto& entry : fs::directory_iterator(fs::path(RUVY_BIN).parent_path()))
    if (entry.path().extension() == ".so")
      fs::copy_file(entry.path(), dir / entry.path().filename());
  const fs::path out = dir / "pec.png";
  Outcome r = run(lonely.string(), {"--export", out.string(), example}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Nelze načíst obrázek " + (dir / "klic.bmp").string() + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(out));

  // A folder that does not exist.
  const fs::path nowhere = dir / "chybi" / "pec.png";
  r = ruvy({"--export", nowhere.string(), example});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Nelze uložit soubor " + nowhere.string()), std::string::npos) << r.err;

  // An unreadable score: the reader's message, nothing drawn.
  r = ruvy({"--export", out.string(), (dir / "neni.xml").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Chybějící atribut, nemohu pokračovat: soubor neexistuje\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(Export, SeveralFormatsInOneRunAndStandardInputAndOutput) {
  const fs::path png = dir / "a.png", svg = dir / "b.svg", saved = dir / "c.xml";
  Outcome r =
      ruvy({"--export", png.string(), "--save", saved.string(), "--export", svg.string(), example});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(QImage(QString::fromStdString(png.string()), "png").isNull());
  EXPECT_TRUE(read_bytes(svg).ends_with("</svg>\n"));
  EXPECT_EQ(read_bytes(saved), read_bytes(example));

  // The score from standard input, the picture to standard output.
  r = ruvy::test::run_program(RUVY_BIN, {"--export", "-", "--format", "png", "-"}, dir,
                              ruvy::test::Screen::none, example);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_bytes(png));
  r = ruvy::test::run_program(RUVY_BIN, {"--save", "-", "-"}, dir, ruvy::test::Screen::none,
                              example);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_bytes(example));
}

// What poppler's pdfinfo says about a file.
std::string pdfinfo(const fs::path& pdf, const fs::path& dir) {
  const Outcome r = run("/usr/bin/pdfinfo", {pdf.string()}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST_F(Export, PdfPagesOnA4OrLetterAtAnyStaffSize) {
  const fs::path score = dir / "Dlouhá píseň.xml";
  write_bytes(score, long_score(400));
  struct Case {
    std::vector<std::string> options;
    const char* size;
    int min_pages;
  };
  int default_pages = 0;
  for (const Case& c :
       {Case{{}, "595.276 x 841.89 pts (A4)", 2},
        Case{{"--paper", "letter"}, "612 x 792 pts (letter)", 2},
        Case{{"--staff-size", "3", "--paper=A4"}, "595.276 x 841.89 pts (A4)", 5}}) {
    SCOPED_TRACE(c.size);
    const fs::path out = dir / "out.pdf";
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--export", out.string(), score.string()});
    const Outcome r = ruvy(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string info = pdfinfo(out, dir);
    EXPECT_NE(info.find(std::string("Page size:       ") + c.size), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Dlouhá píseň\n"), std::string::npos) << info;
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    const int pages = std::stoi(info.substr(at + 6));
    EXPECT_GE(pages, c.min_pages);
    if (c.options.empty()) default_pages = pages;
    if (c.min_pages == 5) {
      EXPECT_GT(pages, default_pages);  // a larger staff takes more pages
    }
  }
}

TEST_F(Export, PdfOptionsAreCheckedBeforeAnythingIsWritten) {
  const fs::path out = dir / "out.pdf", png = dir / "a.png";
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--staff-size", "4"}, {"--paper", "a3"}}) {
    std::vector<std::string> args = bad;
    args.insert(args.end(), {"--export", png.string(), "--export", out.string(), example});
    const Outcome r = ruvy(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(png));
  }
}

TEST_F(Export, NothingIsWrittenWhenOneOutputCannotBe) {
  const fs::path saved = dir / "c.xml", png = dir / "a.png";
  write_bytes(saved, "old");
  const fs::path nowhere = dir / "nodir" / "x.png";
  const Outcome r = ruvy(
      {"--save", saved.string(), "--export", png.string(), "--export", nowhere.string(), example});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nelze uložit soubor " + nowhere.string() + ": složka neexistuje\n");
  EXPECT_EQ(read_bytes(saved), "old");
  EXPECT_FALSE(fs::exists(png));
}

TEST_F(Export, ReplacesImagesWithNamesUpToTheLimit) {
  for (std::size_t length = 249; length <= 255; ++length) {
    for (const char* ext : {".png", ".svg"}) {
      const fs::path out = dir / (std::string(length - 4, 'o') + ext);
      write_bytes(out, "old");
      const Outcome r = ruvy({"--export", out.string(), example});
      EXPECT_EQ(r.status, 0) << length << ext << r.err;
      EXPECT_NE(read_bytes(out), "old") << length << ext;
      fs::remove(out);
    }
  }
}

// A file-size limit stands in for a full disk: the export fails, says so, and the old image
// stays whole. The limits cut the PNG and the SVG at their start, middle and end.
TEST_F(Export, AWriteErrorFailsTheExportAndKeepsTheOldImage) {
  const fs::path png = dir / "a.png", svg = dir / "a.svg";
  ASSERT_EQ(ruvy({"--export", png.string(), "--export", svg.string(), example}).status, 0);
  for (const fs::path& out : {png, svg}) {
    const auto size = static_cast<rlim_t>(fs::file_size(out));
    // The limit holds for standard error too (a file here): room for the message.
    for (const rlim_t limit : {rlim_t{200}, size / 2, size - 1}) {
      const fs::path target = dir / ("stary" + out.extension().string());
      write_bytes(target, "old");
      const Outcome r = ruvy::test::run_program(RUVY_BIN, {"--export", target.string(), example},
                                                dir, ruvy::test::Screen::none, {}, [limit] {
                                                  const rlimit l{limit, limit};
                                                  setrlimit(RLIMIT_FSIZE, &l);
                                                });
      EXPECT_EQ(r.status, 1) << out << " " << limit;
      EXPECT_EQ(r.err, "Nelze uložit soubor " + target.string() +
                           ": soubor by byl větší, než systém dovolí\n")
          << limit;
      EXPECT_EQ(read_bytes(target), "old") << limit;
    }
  }
}

// Standard error carries the program's own messages only, whatever Qt would say about the
// environment it finds.
TEST_F(Export, QtSaysNothingOnStandardError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--export", (dir / "a.svg").string(), example},
        std::vector<std::string>{"--scale", "2", "--export", (dir / "a.png").string(), example}}) {
    const Outcome r = ruvy::test::run_program(RUVY_BIN, args, dir, ruvy::test::Screen::none, {},
                                              [] { unsetenv("XDG_RUNTIME_DIR"); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << args[1];
  }
}

TEST_F(Export, TenThousandElementsExport) {
  const fs::path score = dir / "dlouha.xml", out = dir / "dlouha.png";
  write_bytes(score, long_score(10'000));
  const auto start = std::chrono::steady_clock::now();
  const Outcome r = ruvy({"--export", out.string(), score.string()});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(r.status, 0) << r.err;
  const QImage png(QString::fromStdString(out.string()), "png");
  ASSERT_FALSE(png.isNull());
  EXPECT_GT(png.width(), 200'000);
  EXPECT_EQ(png.height(), 137);
  RecordProperty("export_seconds", std::to_string(took.count()));
  std::cout << "10,000 elements: " << png.width() << " px wide, exported in " << took.count()
            << " s\n";
}

TEST_F(Export, TooWideForPngEndsWithAMessageAndNoFile) {
  // About 40 px per element: 40,000 elements pass a million pixels.
  const fs::path score = dir / "obri.xml", out = dir / "obri.png";
  write_bytes(score, long_score(40'000));
  write_bytes(out, "old");
  Outcome r = ruvy({"--export", out.string(), score.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Nelze uložit soubor " + out.string() + ": obrázek by byl široký "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_bytes(out), "old");
  // Magnified, a picture is refused sooner: it may hold no more pixels than the widest at 1:1.
  write_bytes(score, long_score(4'000));
  r = ruvy({"--scale", "4", "--export", out.string(), score.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("PNG se zvětšením 4 nejvýše 250000"), std::string::npos) << r.err;
  EXPECT_EQ(read_bytes(out), "old");
  r = ruvy({"--export", out.string(), score.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  write_bytes(score, long_score(40'000));
  // SVG holds it.
  r = ruvy({"--export", (dir / "obri.svg").string(), score.string()});
  EXPECT_EQ(r.status, 0) << r.err;
}

// --scale S: the same picture S times as many pixels each way and S times the resolution, its
// glyphs drawn from their twins, so edges stay as sharp as at 1:1 instead of growing grey blocks.
TEST_F(Export, ScaledPngIsSharpAndTheSameDrawing) {
  const fs::path one = dir / "pec1.png", three = dir / "pec3.png";
  Outcome r = ruvy({"--export", one.string(), example});
  ASSERT_EQ(r.status, 0) << r.err;
  r = ruvy({"--scale", "3", "--export", three.string(), example});
  ASSERT_EQ(r.status, 0) << r.err;
  const QImage small(QString::fromStdString(one.string()), "png");
  const QImage big(QString::fromStdString(three.string()), "png");
  ASSERT_FALSE(small.isNull());
  ASSERT_FALSE(big.isNull());
  EXPECT_EQ(big.size(), small.size() * 3);
  EXPECT_EQ(big.dotsPerMeterX(), 3 * small.dotsPerMeterX());  // the same size on paper
  EXPECT_EQ(small.dotsPerMeterX(), 3780);

  // The staff rows are three pixels thick, nothing around them.
  const int x = big.width() - 2;
  for (int row : {39, 45, 51, 57, 63}) {
    for (int k = 0; k < 3; ++k) EXPECT_LT(qGray(big.pixel(x, 3 * row + k)), 32) << row;
    EXPECT_GT(qGray(big.pixel(x, 3 * row - 1)), 223) << row;
    EXPECT_GT(qGray(big.pixel(x, 3 * row + 3)), 223) << row;
  }
  // The same drawing: every ink pixel of the small picture is ink in its block of the big one.
  int ink = 0, missing = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      if (qGray(small.pixel(x, y)) >= 64) continue;
      ++ink;
      int dark = 0;
      for (int k = 0; k < 9; ++k) dark += qGray(big.pixel(3 * x + k % 3, 3 * y + k / 3)) < 128;
      missing += dark < 3;
    }
  EXPECT_GT(ink, 3000);
  EXPECT_EQ(missing, 0);
  // Sharp: of all the pixels with any ink, few are grey edges, far fewer than at 1:1.
  auto grey_share = [](const QImage& image) {
    int inked = 0, grey = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int g = qGray(image.pixel(x, y));
        inked += g < 224;
        grey += g >= 32 && g < 224;
      }
    return static_cast<double>(grey) / inked;
  };
  EXPECT_GT(grey_share(small), 0.09);
  EXPECT_LT(grey_share(big), 0.06);
}

// Refusals known before writing come before anything is written: a MIDI file first in the run
// is not made when a later picture is too wide, nor any output of a drawing too large; nor
// the score, when the picture goes to standard output, which is written after the files.
TEST_F(Export, ARefusalKnownBeforeWritingLeavesEveryOutputUnmade) {
  const fs::path wide = dir / "obri.xml", huge = dir / "velka.xml";
  write_bytes(wide, long_score(40'000));
  std::string many = "<skladba takt=\"4/4\">";
  for (int i = 0; i < 700; ++i) many += "<nota delka=\"16000\" vyska=\"C\"/>";
  write_bytes(huge, many + "</skladba>");
  const struct {
    fs::path score;
    std::vector<std::string> outputs;
    std::string message;
  } cases[] = {
      {wide, {"a.mid", "b.png"}, "obrázek by byl široký "},
      {wide, {"a.ly", "b.xml", "c.png"}, "obrázek by byl široký "},
      {huge, {"a.xml", "b.ly"}, "kreslených prvků"},
      {huge, {"a.musicxml", "b.mid"}, "kreslených prvků"},
      {wide, {"a.xml", "-"}, "obrázek by byl široký "},
      {huge, {"a.xml", "-"}, "kreslených prvků"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    for (const std::string& name : c.outputs) {
      if (name == "-") {
        args.insert(args.end(), {"--format", "png", "--export", "-"});
        continue;
      }
      args.push_back(name.ends_with(".xml") ? "--save" : "--export");
      args.push_back((dir / name).string());
    }
    args.push_back(c.score.string());
    const Outcome r = ruvy(args);
    EXPECT_EQ(r.status, 1) << c.outputs.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    for (const std::string& name : c.outputs) EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

// A small file system of its own, filled so that room runs out at each output in turn: every
// run that fails leaves every target as it was, with no temporary file beside them.
TEST_F(Export, AFullFileSystemLeavesEveryTargetAsItWas) {
  const fs::path disk = dir / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "cannot mount a file system of our own here (needs root): "
                 << std::strerror(errno);
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const fs::path score = disk / "skladba.xml";
  const std::vector<std::string> outputs = {"a.ly", "b.png", "c.mid"};
  std::vector<std::string> args = {"--bar-length", "4", "--save", score.string()};
  for (const std::string& name : outputs)
    args.insert(args.end(), {"--export", (disk / name).string()});
  args.push_back(score.string());

  // What a run writes when there is room, to know how much room each output takes.
  write_bytes(score, long_score(2'000));
  ASSERT_EQ(ruvy(args).status, 0);
  std::uintmax_t needed = 0;
  for (const auto& entry : fs::directory_iterator(disk)) needed += entry.file_size();
  const std::string original = long_score(2'000);
  int failed = 0, done = 0;
  for (std::uintmax_t room = 0; room < needed + 64 * 1024; room += 16 * 1024) {
    for (const auto& entry : fs::directory_iterator(disk)) fs::remove(entry.path());
    write_bytes(score, original);
    for (const std::string& name : outputs) write_bytes(disk / name, "old " + name);
    // The filler takes all but `room` of what is left.
    struct statvfs fsinfo {};
    ASSERT_EQ(::statvfs(disk.c_str(), &fsinfo), 0);
    const std::uintmax_t free_bytes = fsinfo.f_bavail * fsinfo.f_frsize;
    if (free_bytes > room) {
      std::ofstream filler(disk / "filler", std::ios::binary);
      filler << std::string(free_bytes - room, 'f');
    }
    const Outcome r = ruvy(args);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    if (r.status == 0) {
      ++done;
      EXPECT_NE(read_bytes(score), original) << room;
      continue;
    }
    ++failed;
    SCOPED_TRACE("room " + std::to_string(room) + ": " + r.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(": disk je plný"), std::string::npos);
    EXPECT_EQ(read_bytes(score), original);
    for (const std::string& name : outputs) EXPECT_EQ(read_bytes(disk / name), "old " + name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.ly", "b.png", "c.mid", "filler", "skladba.xml"}));
  }
  EXPECT_GT(failed, 2);
  EXPECT_GT(done, 0);
  std::cout << "runs on a full file system: " << failed << " failed, all targets kept; " << done
            << " had room\n";
}

// The width is known from a pass that keeps nothing: a program folder without its glyph images
// cannot draw anything, yet the refusal comes first.
TEST_F(Export, TooWideForPngIsRefusedBeforeAnythingIsDrawn) {
  const fs::path app = dir / "app";
  fs::create_directories(app);
  for (const auto& entry : fs::directory_iterator(fs::path(RUVY_BIN).parent_path()))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), app / entry.path().filename());
  const fs::path score = dir / "obri.xml", out = dir / "obri.png";
  write_bytes(score, long_score(40'000));
  Outcome r = run((app / fs::path(RUVY_BIN).filename()).string(),
                  {"--export", out.string(), score.string()}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("obrázek by byl široký "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
  // The same folder cannot draw a picture that fits: the images are really missing.
  r = run((app / fs::path(RUVY_BIN).filename()).string(), {"--export", out.string(), example}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Nelze načíst obrázek"), std::string::npos) << r.err;
}

// The picture as the window's canvas draws it on an ordinary screen, from the glyphs in `app`.
QImage window_picture(const std::string& score_path, const fs::path& app) {
  const ruvy::ReadResult read = ruvy::nacti(score_path);
  EXPECT_FALSE(read.error) << score_path;
  const ruvy::GreyPicture picture = ruvy::strip_picture(read.score, app.string());
  QImage image(picture.width, picture.height, QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(picture.image().row(y), picture.width, image.scanLine(y));
  return image;
}

int pixels_apart(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int apart = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) apart += qGray(a.pixel(x, y)) != qGray(b.pixel(x, y));
  return apart;
}

// The command line paints and encodes a PNG itself, and it is the window's picture, read back by
// Qt's PNG reader; a glyph in colour comes out in its grey.
TEST_F(Export, PngIsThePictureTheWindowPaints) {
  const fs::path app = fs::path(RUVY_BIN).parent_path();
  for (const auto& entry : fs::directory_iterator(fs::path(RUVY_SOURCE_DIR) / "examples")) {
    const fs::path out = dir / (entry.path().stem().string() + ".png");
    const Outcome r = ruvy({"--export", out.string(), entry.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage png(QString::fromStdString(out.string()), "png");
    ASSERT_FALSE(png.isNull()) << out;
    EXPECT_EQ(pixels_apart(png, window_picture(entry.path().string(), app)), 0) << out;
  }

  const fs::path copy = dir / "app";
  fs::copy(app, copy, fs::copy_options::recursive);
  QImage clef(QString::fromStdString((copy / "klic.bmp").string()));
  ASSERT_FALSE(clef.isNull());
  clef = clef.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < clef.height(); ++y)
    for (int x = 0; x < clef.width(); ++x)
      if (qGray(clef.pixel(x, y)) < 128) clef.setPixel(x, y, qRgb(160, 0, 0));
  ASSERT_TRUE(clef.save(QString::fromStdString((copy / "klic.bmp").string()), "BMP"));
  const fs::path out = dir / "red.png";
  const Outcome r = run((copy / fs::path(RUVY_BIN).filename()).string(),
                        {"--export", out.string(), example}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const QImage png(QString::fromStdString(out.string()), "png");
  EXPECT_EQ(pixels_apart(png, window_picture(example, copy)), 0);
  EXPECT_NE(pixels_apart(png, window_picture(example, app)), 0);  // the red clef is there
}

// The command line without the window program beside it still saves and draws every picture: no
// exporter needs Qt.
TEST_F(Export, WithoutTheWindowProgramTheCommandLineSavesAndDrawsEverything) {
  const fs::path app = dir / "app";
  fs::create_directories(app);
  fs::copy(fs::path(RUVY_BIN).parent_path(), app, fs::copy_options::recursive);
  fs::remove(app / "ruvy-window");
  const fs::path lonely = app / fs::path(RUVY_BIN).filename();
  const fs::path saved = dir / "pec.xml";
  Outcome r = run(lonely.string(), {"--save", saved.string(), example}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(saved), read_bytes(example));
  for (const char* name : {"pec.svg", "pec.png", "pec.pdf"}) {
    const fs::path out = dir / name;
    std::vector<std::string> args{"--export", out.string(), example};
    if (out.extension() == ".png") args.insert(args.begin(), {"--scale", "2"});
    r = run(lonely.string(), args, dir);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_GT(fs::file_size(out), 1000u) << name;
  }
}

}  // namespace
