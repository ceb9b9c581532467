#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scripted_dialogs.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_window.h"
#include "ui/startup.h"

namespace ruvy {
namespace {

using testing::score_xml;
namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

class StartupTest : public testing::UiTest {
 protected:
  ScriptedDialogs dialogs;
};

const std::string kTwoNotes = R"(<nota delka="1" vyska="E"/><nota delka="2" vyska="e"/>)";

TEST_F(StartupTest, CaptionIsRuvyUntilTheScoreIsReadThenThePath) {
  const std::string file = write_score("a.xml", score_xml(kTwoNotes)).string();
  frmMain window(dialogs, app_dir_.string());
  EXPECT_EQ(window.windowTitle().toStdString(), "Ruvy");

  dialogs.open_paths = {file};
  ASSERT_TRUE(window.start_up(std::nullopt));
  EXPECT_EQ(window.windowTitle().toStdString(), file);
  EXPECT_EQ(window.path(), file);
  EXPECT_EQ(window.score().elements.size(), 2u);
  EXPECT_EQ(dialogs.calls, Texts{"open"});
}

TEST_F(StartupTest, ClosingTheWindowWithoutSavingEndsTheProgramAndSavesNothing) {
  const fs::path file = write_score("e.xml", score_xml(kTwoNotes));
  const std::string before = testing::read_bytes(file);
  frmMain window(dialogs, app_dir_.string());
  ASSERT_TRUE(window.start_up(file.string()));
  dialogs.inputs = {"+2"};
  window.transpozice_Click();
  dialogs.save_choices = {SaveChoice::Discard};
  window.show();
  QTimer::singleShot(0, &window, &QWidget::close);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(dialogs.questions, Texts{"Uložit změny?"});
  EXPECT_EQ(testing::read_bytes(file), before);
}

TEST_F(StartupTest, APathGivenOnTheCommandLineIsReadWithoutAsking) {
  const std::string file = write_score("b.xml", score_xml(kTwoNotes, "3/4")).string();
  frmMain window(dialogs, app_dir_.string());
  ASSERT_TRUE(window.start_up(file));
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(window.score().takt, 3);
  EXPECT_EQ(window.windowTitle().toStdString(), file);
}

TEST_F(StartupTest, ARelativeCommandLinePathBecomesTheFullPath) {
  write_score("c.xml", score_xml(kTwoNotes));
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  frmMain window(dialogs, app_dir_.string());
  const bool started = window.start_up(std::string("c.xml"));
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(started);
  EXPECT_EQ(window.path(), (root_ / "c.xml").string());
  EXPECT_EQ(window.windowTitle().toStdString(), (root_ / "c.xml").string());
}

struct ReadCase {
  const char* name;
  std::string xml;
  bool starts;
  std::vector<std::string> messages;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class StartupMessages : public StartupTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StartupMessages, OneBoxPerMessageInOrderAndAFailureEndsTheProgram) {
  const ReadCase& c = GetParam();
  const std::string file = write_score("s.xml", c.xml).string();
  frmMain window(dialogs, app_dir_.string());
  EXPECT_EQ(window.start_up(file), c.starts);
  EXPECT_EQ(dialogs.messages, c.messages);
  // A failed read leaves the window untouched: nothing read, caption as it was.
  if (!c.starts) {
    EXPECT_EQ(window.windowTitle().toStdString(), "Ruvy");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reader, StartupMessages,
    ::testing::Values(
        ReadCase{"skipped_children_then_the_score",
                 score_xml(R"(<nota delka="1" vyska="E"/><x/><!--c--><pomlka delka="1"/><y/>)"),
                 true,
                 {"Přeskakuji neplatný element x", "Přeskakuji neplatný element (komentář)",
                  "Přeskakuji neplatný element y"}},
        ReadCase{"bad_bar_length", score_xml(kTwoNotes, "6/16"), false, {"Neplatná délka taktu"}},
        ReadCase{"skipped_child_then_a_missing_attribute",
                 score_xml(R"(<x/><nota delka="1"/>)"),
                 false,
                 {"Přeskakuji neplatný element x", "Chybějící atribut, nemohu pokračovat"}},
        ReadCase{"not_xml",
                 "<skladba",
                 false,
                 {"Chybějící atribut, nemohu pokračovat\nchyba XML na řádku 1"}},
        ReadCase{"empty", "", false, {"Chybějící atribut, nemohu pokračovat\nsoubor je prázdný"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AMissingFileEndsTheProgramWithItsMessage) {
  frmMain window(dialogs, app_dir_.string());
  EXPECT_FALSE(window.start_up((root_ / "none.xml").string()));
  // The message as the Parts give it, the reason on a line of its own.
  EXPECT_EQ(dialogs.messages, Texts{"Chybějící atribut, nemohu pokračovat\nsoubor neexistuje"});
}

// A cancelled open dialog starts a new score (new_score_test); a file chosen there that cannot
// be read still ends the program.
TEST_F(StartupTest, AFileChosenInTheOpenDialogThatCannotBeReadEndsTheProgram) {
  frmMain window(dialogs, app_dir_.string());
  dialogs.open_paths = {(root_ / "none.xml").string()};
  EXPECT_FALSE(window.start_up(std::nullopt));
  EXPECT_EQ(dialogs.calls, (Texts{"open", "message"}));
  EXPECT_EQ(dialogs.messages, Texts{"Chybějící atribut, nemohu pokračovat\nsoubor neexistuje"});
}

TEST_F(StartupTest, ADrawingErrorIsShownOnceAndTheWindowStays) {
  std::filesystem::remove(app_dir_ / "takty" / "4.bmp");
  const std::string file = write_score("d.xml", score_xml(kTwoNotes)).string();
  frmMain window(dialogs, app_dir_.string());
  ASSERT_TRUE(window.start_up(file));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].rfind("Nelze načíst obrázek ", 0), 0u) << dialogs.messages[0];
  EXPECT_NE(dialogs.messages[0].find("4.bmp"), std::string::npos) << dialogs.messages[0];
  EXPECT_EQ(window.windowTitle().toStdString(), file);
  EXPECT_EQ(window.score().elements.size(), 2u);
}

// Saves and restores one environment variable around a test.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The icon the window shows is the one the desktop installs, at every size it comes in.
TEST(ApplicationIcon, IsTheInstalledIconAtEverySize) {
  testing::ensure_app();
  const QIcon icon = application_icon();
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString file =
        QStringLiteral(RUVY_SOURCE_DIR "/desktop/icons/hicolor/%1x%1/apps/ruvy.png").arg(size);
    const QImage installed(file);
    ASSERT_FALSE(installed.isNull()) << file.toStdString();
    const QImage shown =
        icon.pixmap(QSize(size, size)).toImage().convertToFormat(installed.format());
    EXPECT_EQ(shown, installed) << size;
  }
}

TEST(NoDisplay, SaysSoInOneLinePointingToExportAndFails) {
  EnvVar display("DISPLAY"), wayland("WAYLAND_DISPLAY"), platform("QT_QPA_PLATFORM");
  EXPECT_FALSE(has_display());
  int argc = 1;
  char name[] = "ruvy";
  char* argv[] = {name, nullptr};
  ::testing::internal::CaptureStderr();
  const int status = run_window(argc, argv, "/nonexistent", std::nullopt);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("--export"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

}  // namespace
}  // namespace ruvy
