/*
 * Drives the main window as a user would, with scripted answers in place of real dialogs, and
 * checks what it shows, what it says and what it writes to disk. The fixture's open() writes a
 * score file, starts a window on it and requires a start without messages, so a test can count
 * messages from zero. Answers have to be queued before the click or call that asks for them,
 * because the command runs to its end inside that call. Pictures are compared with the exported
 * PNG or with an earlier grab, and saved files with sestav_xml of the window's score.
 * Transposition and bar length run from tables of answers on the same fixture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "score/writer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/ui/strip.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_window.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;
using testing::quarters;
using testing::read_bytes;
using testing::score_xml;
using Texts = std::vector<std::string>;

// Notes from "E" (4) to "e" (18), a rest between them.
const std::string kRange =
    R"(<nota delka="1" vyska="E"/><pomlka delka="1"/><nota delka="2" vyska="e"/>)"
    R"(<nota delka="1.5" vyska="G"/><nota delka="0.5" vyska="c"/>)";

// The exported PNG's pixels [left, left + 617), as the window must show them.
QImage canvas_part(const QImage& png, int left) {
  // QImage::copy pads whatever lies outside the source, so a PNG narrower than the window would
  // give a part of full size that differs in its pixels, not an error.
  return png.copy(left, 0, frmMain::kClientWidth, frmMain::kCanvasHeight);
}

// grab() renders the widget even while the window is hidden, so callers need no show() first.
QImage view_image(const frmMain& window) {
  return testing::grey(window.picruvy()->grab().toImage());
}

class MainWindowTest : public testing::UiTest {
 protected:
  // Reads `children` as the score file and runs start-up on it.
  void open(const std::string& children, const std::string& takt = "4/4") {
    file_ = write_score("score.xml", score_xml(children, takt));
    window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
    ASSERT_TRUE(window_->start_up(file_.string()));
    // The streamed front() is evaluated only when the assertion fails, that is when there is a
    // message to take.
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front();
  }

  // Rests are included with whatever vyska they hold, so the indices match the score's elements
  // and a transposition is expected to shift rests too.
  std::vector<std::int16_t> pitches() const {
    std::vector<std::int16_t> out;
    for (const Element& e : window_->score().elements) out.push_back(e.vyska);
    return out;
  }

  // Declared before window_ and so destroyed after it: the window goes on asking it for answers
  // long after construction.
  ScriptedDialogs dialogs_;
  fs::path file_;
  std::unique_ptr<frmMain> window_;
};

TEST_F(MainWindowTest, ControlsSitWhereTheOriginalHadThem) {
  open(kRange);
  frmMain& w = *window_;
  EXPECT_EQ(w.size(), QSize(617, 189));
  // Equal minimum and maximum sizes are what keep the user from resizing the window; the fixed
  // geometry below relies on that.
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(Qt::white));
  // The canvas ends at row 137 and the scroll bar starts at 144, which leaves a strip of bare
  // window between them; the staff test samples its colour at row 140.
  EXPECT_EQ(w.picruvy()->geometry(), QRect(0, 0, 617, 137));
  EXPECT_EQ(w.scroll()->geometry(), QRect(0, 144, 617, 17));
  EXPECT_EQ(w.scroll()->orientation(), Qt::Horizontal);

  struct Expected {
    QPushButton* button;
    const char* text;
    QRect geometry;
  };
  for (const Expected& e : {Expected{w.cmdSave(), "Uložit", {8, 168, 113, 17}},
                            Expected{w.cmdSaveAs(), "Ulož jako", {128, 168, 121, 17}},
                            Expected{w.transp(), "Zmen delku taktu", {256, 168, 105, 17}},
                            Expected{w.transpozice(), "Transpozice", {368, 168, 105, 17}}}) {
    EXPECT_EQ(e.button->text().toStdString(), e.text);
    EXPECT_EQ(e.button->geometry(), e.geometry) << e.text;
  }
}

TEST_F(MainWindowTest, ScrollingReachesBothEndsOfALongScore) {
  open(quarters(48));
  const int width = window_->picruvy()->strip_width();
  // More than two windows wide, so that paging takes several steps and one single step back from
  // the end cannot run into the start.
  ASSERT_GT(width, 2 * 617);
  QScrollBar* scroll = window_->scroll();
  EXPECT_EQ(scroll->minimum(), 0);
  // The value is the strip's left edge in pixels, so the last position is the one where the right
  // edge meets the window's: a strip of 2000 would give 1383.
  EXPECT_EQ(scroll->maximum(), width - 617);
  EXPECT_EQ(scroll->singleStep(), 62);
  EXPECT_EQ(scroll->pageStep(), 617 - frmMain::kPageOverlap);

  // The window shows the very pixels of the exported PNG.
  const QImage png = testing::exported_png(file_);
  ASSERT_EQ(png.width(), width);
  EXPECT_EQ(view_image(*window_), canvas_part(png, 0));

  scroll->setValue(scroll->maximum());
  EXPECT_EQ(window_->picruvy()->offset(), width - 617);
  EXPECT_EQ(view_image(*window_), canvas_part(png, width - 617));

  // Page by page from the start, every part of the canvas comes into view.
  scroll->setValue(0);
  // The right edge of what has been shown so far. Each new offset must not lie beyond it, or a
  // stretch of score would be skipped; hence the comparison comes before the update.
  int seen_to = 617;
  while (scroll->value() < scroll->maximum()) {
    scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_LE(window_->picruvy()->offset(), seen_to);
    seen_to = window_->picruvy()->offset() + 617;
  }
  // The bar stops the last page at its maximum, so the final edge is width - 617 + 617, exactly
  // the strip's end.
  EXPECT_EQ(seen_to, width);

  scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(window_->picruvy()->offset(), width - 617 - 62);
}

TEST_F(MainWindowTest, TheMouseWheelOverTheScoreScrollsAlongIt) {
  open(quarters(48));
  QScrollBar* scroll = window_->scroll();
  const QPointF at(300, 60);
  // 120 is one notch of an ordinary wheel in Qt's units; a negative y means turned towards the
  // user, which must move forward along the score although the bar is horizontal.
  QWheelEvent down(at, window_->picruvy()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  // sendEvent delivers at once, without the event loop, so the scroll position can be read on the
  // next line.
  QApplication::sendEvent(window_->picruvy(), &down);
  EXPECT_GT(scroll->value(), 0);
  EXPECT_EQ(window_->picruvy()->offset(), scroll->value());

  // Fifty notches back after one forward: far more than needed, so the value must stop at the
  // minimum of 0.
  QWheelEvent up(at, window_->picruvy()->mapToGlobal(at), QPoint(), QPoint(0, 120 * 50),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(window_->picruvy(), &up);
  EXPECT_EQ(scroll->value(), 0);
}

TEST_F(MainWindowTest, TheScrollRangeFollowsTheCanvasAfterARedraw) {
  open(quarters(24));
  QScrollBar* scroll = window_->scroll();
  const int before = window_->picruvy()->strip_width();
  ASSERT_EQ(scroll->maximum(), before - 617);

  // +1 turns every "G" into "Gis": sharpened notes are wider.
  dialogs_.inputs = {"+1"};
  window_->transpozice_Click();
  const int wider = window_->picruvy()->strip_width();
  ASSERT_GT(wider, before);
  EXPECT_EQ(scroll->maximum(), wider - 617);
  // Put at the far end of the wider strip on purpose: when the strip shrinks again, this value
  // lies past the new maximum and has to be pulled back to before - 617.
  scroll->setValue(scroll->maximum());

  dialogs_.inputs = {"-1"};
  window_->transpozice_Click();
  EXPECT_EQ(scroll->maximum(), before - 617);
  EXPECT_EQ(scroll->value(), before - 617);
  // Transposed there and back: the score of the file again.
  EXPECT_EQ(view_image(*window_), canvas_part(testing::exported_png(file_), before - 617));
}

TEST_F(MainWindowTest, ScoreFittingTheWindowCannotScroll) {
  open(kRange);
  // The strip is exactly as wide as the window, so the range is 617 - 617 = 0.
  EXPECT_EQ(window_->picruvy()->strip_width(), 617);
  EXPECT_EQ(window_->scroll()->maximum(), 0);
}

TEST_F(MainWindowTest, SaveShowsExactlyTheTextItWrites) {
  open(kRange);
  const std::string original = read_bytes(file_);
  std::string shown;
  // Called while the click is still being handled, with the message up, so it sees the file as it
  // is before the write.
  dialogs_.on_message = [&](const std::string& text) {
    shown = text;
    EXPECT_EQ(read_bytes(file_), original) << "the file is written only after the box";
  };
  window_->cmdSave()->click();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(shown, sestav_xml(window_->score()));
  EXPECT_EQ(read_bytes(file_), shown);
  EXPECT_NE(shown, original);  // the written form, not the file as it was
  EXPECT_EQ(window_->path(), file_.string());
}

TEST_F(MainWindowTest, SaveReplacesTheFileBehindALinkAndKeepsItsPermissions) {
  const fs::path real = write_score("real.xml", score_xml(kRange));
  // Mode 0640 differs from the 0644 a new file gets under the usual umask, so a save that put a
  // fresh file in place without copying the mode would show.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = root_ / "link.xml";
  fs::create_symlink(real, link);
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  ASSERT_TRUE(window_->start_up(link.string()));

  window_->cmdSave_Click();
  // Replacing the path as given, rather than its target, would leave an ordinary file here and the
  // old text in real.xml.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_bytes(real), sestav_xml(window_->score()));
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(MainWindowTest, SaveThatCannotWriteSaysSoAndKeepsThePath) {
  fs::create_directories(root_ / "gone");
  const fs::path file = write_score("gone/score.xml", score_xml(kRange));
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  ASSERT_TRUE(window_->start_up(file.string()));
  // Removed only after start-up, so the score is loaded and the save alone meets the missing
  // folder.
  fs::remove_all(root_ / "gone");

  window_->cmdSave_Click();
  // Two boxes in this order: the text is shown before the write is tried, then the failure with
  // its reason.
  EXPECT_EQ(dialogs_.messages,
            (Texts{sestav_xml(window_->score()),
                   "Nelze uložit soubor " + file.string() + "\nsložka neexistuje"}));
  EXPECT_EQ(window_->path(), file.string());
  EXPECT_FALSE(fs::exists(root_ / "gone"));
}

TEST_F(MainWindowTest, SaveAsWritesTheNewFileAndLaterSavesGoThere) {
  open(kRange);
  const std::string original = read_bytes(file_);
  const fs::path copy = root_ / "kopie.xml";
  dialogs_.save_paths = {copy.string()};
  window_->cmdSaveAs()->click();

  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(read_bytes(copy), sestav_xml(window_->score()));
  EXPECT_EQ(read_bytes(file_), original);
  EXPECT_EQ(window_->path(), copy.string());
  EXPECT_EQ(window_->windowTitle().toStdString(), file_.string());  // the caption stays

  // Changes the score, so the next save has new text to write; without it the copy would match
  // even if the second save wrote nothing.
  dialogs_.inputs = {"+2"};
  window_->transpozice_Click();
  window_->cmdSave_Click();
  EXPECT_EQ(read_bytes(copy), sestav_xml(window_->score()));
  EXPECT_EQ(read_bytes(file_), original);
}

TEST_F(MainWindowTest, CancelledSaveAsDoesNothing) {
  open(kRange);
  const std::string original = read_bytes(file_);
  // An empty path is how the scripted dialog reports a cancelled choice.
  dialogs_.save_paths = {""};
  window_->cmdSaveAs_Click();
  EXPECT_EQ(dialogs_.calls, Texts{"save"});
  EXPECT_EQ(read_bytes(file_), original);
  EXPECT_EQ(window_->path(), file_.string());
}

TEST_F(MainWindowTest, SaveAndSaveAsReplaceFilesWithNamesUpToTheLimit) {
  open(kRange);
  // A file name may have 255 bytes on the usual Linux file systems. At that length the name is 251
  // letters and ".xml", with no room for a longer temporary name made by adding to it.
  for (std::size_t length = 249; length <= 255; ++length) {
    const fs::path target = root_ / (std::string(length - 4, 'd') + ".xml");
    // The target exists already, so both saves replace a file and do not merely create one.
    testing::write_bytes(target, "old");
    dialogs_.save_paths = {target.string()};
    window_->cmdSaveAs_Click();
    EXPECT_EQ(read_bytes(target), sestav_xml(window_->score())) << length;
    // Each round raises the score by 1, seven in all, so the top note goes from 18 to 25. That
    // stays within the +8 kRange allows; a refusal would add a message and upset the count at the
    // end.
    dialogs_.inputs = {"+1"};
    window_->transpozice_Click();
    window_->cmdSave_Click();  // shows the text, then saves over the long name again
    EXPECT_EQ(read_bytes(target), sestav_xml(window_->score())) << length;
    fs::remove(target);
  }
  EXPECT_EQ(dialogs_.messages.size(), 7u) << "only the texts Uložit shows";
}

// Ulož jako onto a FIFO no one reads says so at once instead of freezing the window; with a
// reader the score goes through. A reader that turns up late would unblock a hung save: it
// must not be needed.
TEST_F(MainWindowTest, SaveAsOntoAFifoWithoutAReaderSaysSoAndDoesNotWait) {
  open(kRange);
  const fs::path fifo = root_ / "roura.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> saved{false}, rescued{false};
  // Gives the save up to 100 × 50 ms, five seconds, then opens the FIFO for reading, which
  // releases a writer stuck in open. A hang thus becomes a failed check on `rescued` instead of a
  // test that never ends.
  std::thread rescue([&] {
    for (int i = 0; i < 100 && !saved; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (saved) return;
    rescued = true;
    std::ifstream drain(fifo, std::ios::binary);
    std::string ignored((std::istreambuf_iterator<char>(drain)), std::istreambuf_iterator<char>());
  });
  dialogs_.save_paths = {fifo.string()};
  window_->cmdSaveAs_Click();
  saved = true;
  // Joined before `rescued` is checked, so its value is final.
  rescue.join();
  EXPECT_FALSE(rescued) << "the save waited for a reader";
  EXPECT_EQ(dialogs_.messages,
            Texts{"Nelze uložit soubor " + fifo.string() + "\nrouru nikdo nečte"});
  EXPECT_EQ(window_->path(), file_.string());

  dialogs_.messages.clear();
  std::string got;
  // `got` is a plain string written by this thread; it may be read only after the join.
  std::thread reader([&] { got = read_bytes(fifo); });
  // The reader's open must come first for the save to find it.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    dialogs_.save_paths = {fifo.string()};
    window_->cmdSaveAs_Click();
    // No message means this attempt found the reader. Otherwise the refusal is cleared and the
    // save tried again, up to 200 times 5 ms apart, as the thread may not have opened its end yet.
    if (dialogs_.messages.empty()) break;
    dialogs_.messages.clear();
  }
  reader.join();
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(got, sestav_xml(window_->score()));
}

TEST_F(MainWindowTest, SaveAsIntoAPlaceThatCannotBeWrittenKeepsThePath) {
  open(kRange);
  // An ordinary file used as a folder below: a different failure from a missing folder, with its
  // own reason.
  testing::write_bytes(root_ / "plain-file", "x");
  // The message as the Parts give it, the reason on a line of its own.
  for (const auto& [target, reason] :
       {std::pair{root_ / "no-such-folder" / "a.xml", "složka neexistuje"},
        std::pair{root_ / "plain-file" / "a.xml", "část cesty není složka"}}) {
    dialogs_.messages.clear();
    dialogs_.save_paths = {target.string()};
    window_->cmdSaveAs_Click();
    EXPECT_EQ(dialogs_.messages, Texts{"Nelze uložit soubor " + target.string() + "\n" + reason});
    EXPECT_EQ(window_->path(), file_.string());
  }
  EXPECT_EQ(read_bytes(root_ / "plain-file"), "x");
}

// One row of a table shared by both suites. `message` and `applied` are independent: an answer can
// be applied with a warning, refused with a message, or dropped in silence as Cancel is.
struct EditCase {
  const char* name;
  std::optional<std::string> answer;  // nullopt: Cancel
  std::optional<std::string> message;
  bool applied;
  int shift;  // transposition: the expected change of every pitch; bar length: the new takt
};

// GoogleTest finds this by argument lookup and prints the case's name on failure, instead of the
// raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class TransposeTest : public MainWindowTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(TransposeTest, AnswersAndWhatTheyDo) {
  const EditCase& c = GetParam();
  open(kRange);
  const std::vector<std::int16_t> before = pitches();
  const QImage drawn = view_image(*window_);

  dialogs_.inputs = {c.answer};
  window_->transpozice()->click();

  EXPECT_EQ(dialogs_.prompts, Texts{kTransposePrompt});
  EXPECT_EQ(dialogs_.messages, c.message ? Texts{*c.message} : Texts{});
  std::vector<std::int16_t> expected = before;
  if (c.applied) {
    // The sum is an int, so it is narrowed back to the type of the pitches for the comparison.
    for (std::int16_t& v : expected) v = static_cast<std::int16_t>(v + c.shift);
  }
  EXPECT_EQ(pitches(), expected);
  // A shift of 0 is applied but changes no note, so neither check of the picture covers it.
  if (c.applied && c.shift != 0) {
    EXPECT_NE(view_image(*window_), drawn);
  }
  if (!c.applied) {
    EXPECT_EQ(view_image(*window_), drawn);
  }
}

// kRange spans 4 to 18, and the accepted pitches run from 0 to 26: +8 gives 26 and -4 gives 0,
// while +9 and -5 go one past. 40000 is above 32767, the largest 16-bit value, and so counts as
// invalid input, not as too large a shift.
INSTANTIATE_TEST_SUITE_P(
    Answers, TransposeTest,
    ::testing::Values(EditCase{"up_to_the_top", "+8", std::nullopt, true, 8},
                      EditCase{"past_the_top", "+9", "moc velký posun nahoru", false, 0},
                      EditCase{"down_to_the_bottom", "-4", std::nullopt, true, -4},
                      EditCase{"past_the_bottom", "-5", "moc velký posun dolů", false, 0},
                      EditCase{"zero", "0", std::nullopt, true, 0},
                      EditCase{"not_a_number", "nahoru", "neplatný vstup", false, 0},
                      EditCase{"beyond_16_bits", "40000", "neplatný vstup", false, 0},
                      EditCase{"empty", "", std::nullopt, false, 0},
                      EditCase{"cancel", std::nullopt, std::nullopt, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class BarLengthTest : public MainWindowTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(BarLengthTest, AnswersAndWhatTheyDo) {
  const EditCase& c = GetParam();
  // Twelve beats in all, so that each applied answer moves the bar lines: inside the score they
  // fall at 4 and 8 for takt 4, at 3, 6 and 9 for 3, at 7 for 7, and nowhere for 40.
  open(kRange + kRange);
  const QImage drawn = view_image(*window_);

  dialogs_.inputs = {c.answer};
  window_->transp()->click();

  EXPECT_EQ(dialogs_.prompts, Texts{kBarLengthPrompt});
  EXPECT_EQ(dialogs_.messages, c.message ? Texts{*c.message} : Texts{});
  // `shift` holds the new takt here, not a difference; a refused answer leaves the 4 of the file's
  // 4/4.
  EXPECT_EQ(window_->score().takt, c.applied ? c.shift : 4);
  if (c.applied) {
    EXPECT_NE(view_image(*window_), drawn);
  } else {
    EXPECT_EQ(view_image(*window_), drawn);
  }
}

// Forty is the case that both warns and applies; zero is refused although it is a number.
INSTANTIATE_TEST_SUITE_P(
    Answers, BarLengthTest,
    ::testing::Values(EditCase{"three", "3", std::nullopt, true, 3},
                      EditCase{"seven", "7", std::nullopt, true, 7},
                      EditCase{"forty", "40",
                               "Zadaný počet neodpovídá zadání, přesto se pokusím o transkripci",
                               true, 40},
                      EditCase{"zero", "0", "neplatný vstup", false, 0},
                      EditCase{"not_a_number", "tři", "neplatný vstup", false, 0},
                      EditCase{"cancel", std::nullopt, std::nullopt, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ADrawingErrorAfterACommandIsShownOnceAndTheWindowStays) {
  open(kRange);
  window_->show();
  // Removed after start-up has drawn the score once, so the error can only come from the redraw
  // the command causes.
  fs::remove(app_dir_ / "klic.bmp");

  dialogs_.inputs = {"3"};
  window_->transp_Click();
  EXPECT_EQ(dialogs_.messages, Texts{"Nelze načíst obrázek " + (app_dir_ / "klic.bmp").string()});
  // The change to the score stands even though drawing it failed.
  EXPECT_EQ(window_->score().takt, 3);
  EXPECT_TRUE(window_->isVisible());

  // The window goes on working.
  dialogs_.messages.clear();
  dialogs_.inputs = {"+2"};
  window_->transpozice_Click();
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  // The first note was "E", 4, so +2 makes it 6: the command took effect although its redraw
  // failed again.
  EXPECT_EQ(window_->score().elements[0].vyska, 6);
}

// Dark enough to be ink on white.
bool dark(QRgb pixel) { return qGray(pixel) < 128; }

// The part of the row that is ink, from 0 to 1; the cast keeps the division from being done in
// integers.
double dark_share(const QImage& image, int row) {
  int count = 0;
  for (int x = 0; x < image.width(); ++x) count += dark(image.pixel(x, row));
  return double(count) / image.width();
}

TEST_F(MainWindowTest, TheWindowShowsTheStaffAndTheNotes) {
  open(kRange);
  window_->show();
  QApplication::processEvents();
  const QImage image = window_->grab().toImage();
  // Holds only at device-pixel ratio 1, which the row numbers below take for granted.
  ASSERT_EQ(image.size(), QSize(617, 189));

  // Each of the five staff lines (590 ... 950 twips) is a row of ink across the whole width.
  for (int twips = 590; twips <= 950; twips += 90) {
    // 15 twips make a pixel, rounded down: the lines fall at rows 39, 45, 51, 57 and 63. The best
    // of three rows is taken, so a line drawn one row off still counts.
    const int row = twips / 15;
    double best = 0;
    for (int y = row - 1; y <= row + 1; ++y) best = std::max(best, dark_share(image, y));
    EXPECT_GT(best, 0.95) << "staff line at " << twips << " twips";
  }
  // Between the lines the paper stays mostly white, and there is ink off the lines: the clef
  // and the notes.
  int ink_off_lines = 0;
  for (int y = 40; y < 63; ++y) {
    // Rows 42, 48, 54 and 60, midway between two staff lines six rows apart.
    if (y % 6 == 0) {
      EXPECT_LT(dark_share(image, y), 0.5) << "row " << y;
    }
    if (y % 6 >= 2 && y % 6 <= 4) continue;  // rows 45, 51, 57 and their neighbours
    for (int x = 0; x < 617; ++x) ink_off_lines += dark(image.pixel(x, y));
  }
  EXPECT_GT(ink_off_lines, 100);
  // Below the canvas, the white window.
  EXPECT_EQ(dark_share(image, 140), 0);
}

}  // namespace
}  // namespace ruvy
