// Many random edits through the window's commands, undone and done again: after every one the
// pitch bounds the document keeps are those of a whole recomputation, the cut the view keeps is
// the cut of the whole score, and undo and redo give back exactly the scores seen before.
#include <gtest/gtest.h>

#include <QAction>
#include <QUndoStack>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/pieces.h"
#include "score/edit.h"
#include "tests/song_marks.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"

namespace ruvy {
namespace {

using ruvy::testing::expect_same_marks;

// The view's cut against the cut of the whole score, every part the drawing takes.
void expect_cut_of(const Cut& got, const Score& score) {
  const Cut want = cut_partial(score);
  EXPECT_EQ(got.pieces, want.pieces);
  EXPECT_EQ(got.bar_lines, want.bar_lines);
  EXPECT_EQ(got.end, want.end);
  EXPECT_EQ(got.drawn_items, want.drawn_items);
  EXPECT_EQ(got.error, want.error);
  EXPECT_EQ(got.repeats, want.repeats);
  EXPECT_EQ(got.endings, want.endings);
  EXPECT_EQ(got.has_syllables, want.has_syllables);
  EXPECT_EQ(got.has_chords, want.has_chords);
  expect_same_marks(got.marks, want.marks);
}

// Mixed values, a fifth of them rests, pitches over the range with sharps; with `song` a syllable
// on most notes (hyphens, extenders) and a chord now and then, with `repeats` a repeat with two
// endings.
std::string children(std::uint32_t seed, bool song, bool repeats) {
  static const char* const kLengths[] = {"0.5", "1", "1.5", "2", "3", "4"};
  static const char* const kPitches[] = {"C", "D", "E", "Fis", "G", "A", "h", "c", "d", "e", "fis"};
  static const char* const kSyllables[] = {"la-", "li", "Há-", "ja", "_", "dlouhé-slovo"};
  static const char* const kChords[] = {"C", "G7", "Ami", "D/Fis"};
  std::string out;
  for (int i = 0; i < 48; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t r = seed >> 8;
    const bool rest = r % 5 == 0;
    out += rest ? "<pomlka" : "<nota";
    out += std::string(" delka=\"") + kLengths[r / 5 % 6] + "\"";
    if (!rest) out += std::string(" vyska=\"") + kPitches[r / 30 % 11] + "\"";
    if (song && !rest && r % 7 != 0)
      out += std::string(" slabika=\"") + kSyllables[r / 7 % 6] + "\"";
    if (song && r % 3 == 0) out += std::string(" akord=\"") + kChords[r / 3 % 4] + "\"";
    if (repeats && i == 8) out += " repetice=\"zacatek\"";
    if (repeats && i == 20) out += " repetice=\"konec\"";
    if (repeats && i >= 18 && i <= 20) out += " volta=\"1\"";
    if (repeats && i >= 21 && i <= 23) out += " volta=\"2\"";
    out += "/>";
  }
  return out;
}

struct Walk {
  const char* name;
  bool song, repeats;
};

class EditWalkTest : public testing::WindowTest, public ::testing::WithParamInterface<Walk> {};

TEST_P(EditWalkTest, EveryStepKeepsExactBoundsAndTheWholeCut) {
  const Walk& walk = GetParam();
  open(children(walk.song ? 11 : 5, walk.song, walk.repeats));
  std::vector<QAction*> edits;
  for (const char* text :
       {"O stupeň výš", "O stupeň níž", "O půltón výš", "O půltón níž", "Osminová", "Čtvrťová",
        "Půlová s tečkou", "Přidat nebo ubrat tečku", "Vložit kopii", "Vložit kopii před", "Smazat",
        "Začátek repetice", "Konec repetice", "1. volta", "2. volta", "Pomlka", "Akord…"}) {
    QAction* action = command(text);
    ASSERT_NE(action, nullptr) << text;
    edits.push_back(action);
  }
  for (const auto& [submenu, action] : window_->commands())
    if (action->text().startsWith(QString::fromUtf8("Nota "))) edits.push_back(action);
  static const char* const kChordAnswers[] = {"F", "", "Emi", "C7"};

  QUndoStack& history = window_->undo_stack();
  std::vector<Score> at_index{window_->score()};  // the score at each index of the history
  std::uint32_t seed = 99;
  int undone = 0, changed = 0, cut_again = 0;
  std::map<std::string, int> tried;
  for (int step = 0; step < 500; ++step) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t r = seed >> 8;
    const std::size_t n = window_->score().elements.size();
    SCOPED_TRACE("step " + std::to_string(step));
    if (r % 10 < 2 && history.canUndo()) {
      history.undo();
      ++undone;
    } else if (r % 10 == 2 && history.canRedo()) {
      history.redo();
    } else {
      if (n > 0) window_->select(r / 10 % n);
      if (r % 53 == 0) {
        dialogs_.inputs = {r % 2 ? "+1" : "-1"};
        window_->transpozice_Click();
      } else if (r % 59 == 0) {
        dialogs_.inputs = {"+2"};
        window_->semitones_command();
      } else {
        QAction* action = edits[r / 1000 % edits.size()];
        ++tried[action->text().toStdString()];
        if (action->text() == QString::fromUtf8("Akord…"))
          dialogs_.inputs = {std::string(kChordAnswers[r / 7 % 4])};
        action->trigger();
      }
      dialogs_.inputs.clear();
      dialogs_.messages.clear();
      if (static_cast<std::size_t>(history.index()) == at_index.size()) ++changed;
      at_index.resize(static_cast<std::size_t>(history.index()));
      at_index.push_back(window_->score());
      if (window_->score().elements.size() < 20) {
        // Keep something to edit: a run of notes at the end.
        window_->select(std::nullopt);
        for (int k = 0; k < 10; ++k)
          ASSERT_NE(command("Nota G"), nullptr), command("Nota G")->trigger();
        at_index.resize(static_cast<std::size_t>(history.index()));
        at_index.push_back(window_->score());
      }
    }
    const auto index = static_cast<std::size_t>(history.index());
    ASSERT_LT(index, at_index.size());
    ASSERT_EQ(window_->score(), at_index[index]);
    Score exact = window_->score();
    recompute_bounds(exact);
    EXPECT_EQ(window_->document().pitch_bounds(), (PitchBounds{exact.min_vyska, exact.max_vyska}));
    expect_cut_of(window_->cut(), window_->score());
    if (::testing::Test::HasFailure()) return;
    ++cut_again;
  }
  EXPECT_GT(undone, 50);
  EXPECT_GT(changed, 250);
  for (QAction* action : edits)
    EXPECT_GT(tried[action->text().toStdString()], 0) << action->text().toStdString();
  EXPECT_EQ(cut_again, 500);
}

INSTANTIATE_TEST_SUITE_P(Scores, EditWalkTest,
                         ::testing::Values(Walk{"plain", false, false}, Walk{"song", true, false},
                                           Walk{"repeats", false, true},
                                           Walk{"song_with_repeats", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruvy
