// A long score's first view is painted before the rest of it is cut: the same pixels as after
// the whole cut, and every command given meanwhile acts on the whole score.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QUndoStack>
#include <cstdint>
#include <memory>
#include <string>

#include "render/pieces.h"
#include "render/pixels.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/ui/strip.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_window.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;
using testing::score_xml;

// `n` elements of mixed values, a fifth of them rests, pitches with sharps over the whole range,
// so many notes are tied over bar lines. `last_rest` ends it with two bars' rest, which takes the
// only whole rest.
std::string mixed_children(int n, bool last_rest = false) {
  static const char* kValues[] = {"0.5", "1", "1.5", "2", "3"};
  static const char* kPitches[] = {"D",   "Dis", "E", "Fis", "G",   "A", "H",
                                   "cis", "d",   "e", "fis", "gis", "a"};
  std::string children;
  std::uint32_t seed = 7;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t r = seed >> 8;
    const char* delka = kValues[r / 5 % 5];
    if (r % 5 == 0)
      children += std::string("<pomlka delka=\"") + delka + "\"/>";
    else
      children +=
          std::string("<nota delka=\"") + delka + "\" vyska=\"" + kPitches[r / 25 % 13] + "\"/>";
  }
  if (last_rest) children += "<pomlka delka=\"8\"/>";
  return children;
}

class LongScoreTest : public testing::UiTest {
 protected:
  // A window started on `children`, neither shown nor past its first view's cut.
  std::unique_ptr<frmMain> start(const std::string& children) {
    if (file_.empty()) file_ = write_score("long.xml", score_xml(children));
    auto window = std::make_unique<frmMain>(dialogs_, app_dir_.string());
    EXPECT_TRUE(window->start_up(file_.string()));
    return window;
  }

  static QImage view(frmMain& window) { return testing::grey(window.picruvy()->grab().toImage()); }

  ScriptedDialogs dialogs_;
  fs::path file_;
};

TEST_F(LongScoreTest, AViewPaintedBeforeTheWholeCutIsTheSameAfterIt) {
  const std::string children = mixed_children(30000);
  auto window = start(children);
  ASSERT_TRUE(window->picruvy()->cutting());
  const QImage first = view(*window);
  // A view further on, scrolled to before the cut gets there.
  window->scroll()->setValue(5000);
  ASSERT_TRUE(window->picruvy()->cutting());
  const QImage further = view(*window);

  auto whole = start(children);
  whole->picruvy()->finish_cut();
  ASSERT_FALSE(whole->picruvy()->cutting());
  const QImage first_after = view(*whole);
  whole->scroll()->setValue(5000);
  const QImage further_after = view(*whole);
  EXPECT_EQ(first, first_after);
  EXPECT_EQ(further, further_after);
  EXPECT_NE(first, further);
  // The window that painted early, once cut to the end, paints the same again.
  window->picruvy()->finish_cut();
  EXPECT_EQ(view(*window), further_after);
  window->scroll()->setValue(0);
  EXPECT_EQ(view(*window), first_after);
  // And its cut is the cut of the whole score.
  const Cut full = cut_partial(window->score());
  EXPECT_EQ(window->cut().pieces, full.pieces);
  EXPECT_EQ(window->cut().bar_lines, full.bar_lines);
  EXPECT_EQ(window->cut().end, full.end);
  EXPECT_EQ(window->cut().drawn_items, full.drawn_items);
}

TEST_F(LongScoreTest, TheRestIsCutBetweenEventsOnceTheViewIsPainted) {
  auto window = start(mixed_children(30000));
  window->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->picruvy()->cutting(); }, 5000));
  EXPECT_EQ(window->picruvy()->cut().pieces, cut_partial(window->score()).pieces);
  EXPECT_EQ(window->scroll()->maximum(), window->picruvy()->strip_width() - 617);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(LongScoreTest, CommandsDuringTheCutActOnTheWholeScore) {
  const std::string children = mixed_children(30000);
  auto reference = start(children);
  const int width = reference->picruvy()->strip_width();
  const std::size_t n = reference->score().elements.size();
  const auto last_spans = reference->element_spans(n - 1);

  // End goes to the end of the whole strip.
  auto window = start(children);
  ASSERT_TRUE(window->picruvy()->cutting());
  window->scroll()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_FALSE(window->picruvy()->cutting());
  EXPECT_EQ(window->scroll()->maximum(), width - 617);
  EXPECT_EQ(window->scroll()->value(), width - 617);

  // The last element, selected, is found and brought into view.
  window = start(children);
  window->select(n - 1);
  EXPECT_EQ(window->selection(), n - 1);
  EXPECT_EQ(window->element_spans(n - 1), last_spans);
  EXPECT_GE(window->scroll()->value() + 617, static_cast<int>(last_spans.back().second / 15));

  // A transposition changes every note, and the view is the cut of the new score.
  window = start(children);
  ASSERT_TRUE(window->picruvy()->cutting());
  const Score before = window->score();
  dialogs_.inputs.push_back("1");
  window->transpozice_Click();
  ASSERT_EQ(window->score().elements.size(), n);
  for (std::size_t i = 0; i < n; ++i)
    if (before.elements[i].is_note) {
      ASSERT_NE(window->score().elements[i].vyska, before.elements[i].vyska) << i;
    }
  EXPECT_EQ(window->cut().pieces, cut_partial(window->score()).pieces);

  // A note edit and its undo: the cut follows the score both ways.
  window = start(children);
  ASSERT_TRUE(window->picruvy()->cutting());
  window->select(3);
  QAction* up = nullptr;
  for (const auto& [submenu, action] : window->commands())
    if (action->text() == QString::fromUtf8("O stupeň výš")) up = action;
  ASSERT_NE(up, nullptr);
  up->trigger();
  EXPECT_NE(window->score().elements[3].vyska, before.elements[3].vyska);
  EXPECT_EQ(window->cut().pieces, cut_partial(window->score()).pieces);
  window->document().undo_stack().undo();
  EXPECT_EQ(window->score().elements[3].vyska, before.elements[3].vyska);
  EXPECT_EQ(window->cut().pieces, cut_partial(window->score()).pieces);
  EXPECT_TRUE(dialogs_.messages.empty());
}

// What the rest of the cut finds wrong is said as the whole cut would have said it.
TEST_F(LongScoreTest, AFailureInTheRestIsSaid) {
  // The whole rest comes only at the end, past the first view.
  fs::remove(app_dir_ / "pomlky" / "8.bmp");
  fs::remove(app_dir_ / "pomlky" / "8.svg");
  auto window = start(mixed_children(30000, true));
  ASSERT_TRUE(window->picruvy()->cutting());
  EXPECT_TRUE(dialogs_.messages.empty());
  window->picruvy()->finish_cut();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("Nelze načíst obrázek"), std::string::npos)
      << dialogs_.messages[0];
}

// A score that would draw too much, past its first view: refused when the cut gets there, and
// nothing is drawn, as when the whole cut refuses it first.
TEST_F(LongScoreTest, TooMuchToDrawPastTheFirstViewIsRefused) {
  std::string children = mixed_children(30000);
  for (int i = 0; i < 2000; ++i) children += R"(<nota delka="16000" vyska="G"/>)";
  auto window = start(children);
  ASSERT_TRUE(window->picruvy()->cutting());
  window->picruvy()->finish_cut();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("příliš složitá"), std::string::npos) << dialogs_.messages[0];
  EXPECT_TRUE(window->cut().pieces.empty());
  EXPECT_EQ(window->scroll()->maximum(), 0);
  EXPECT_THROW(cut_partial(window->score()), RenderError);
}

}  // namespace
}  // namespace ruvy
