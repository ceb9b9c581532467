// The window on a score read from MusicXML: Uložit writes a score file beside it, never over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/edit.h"
#include "score/writer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_window.h"
#include "ui/sound_control.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using Texts = std::vector<std::string>;

std::string musicxml(const std::string& notes) {
  return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>"
         "<score-part id=\"P1\"><part-name>A</part-name></score-part></part-list>"
         "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
         "<time><beats>3</beats><beat-type>4</beat-type></time></attributes>" +
         notes + "</measure></part></score-partwise>";
}

const std::string kNotes =
    "<note><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration>"
    "<notations><slur type=\"start\"/></notations></note>"
    "<note><pitch><step>B</step><alter>-1</alter><octave>4</octave></pitch><duration>1</duration>"
    "</note>";

class MusicXmlWindowTest : public testing::UiTest {
 protected:
  ScriptedDialogs dialogs_;
  std::unique_ptr<frmMain> window_;
};

TEST_F(MusicXmlWindowTest, OpensTheMelodyAndSavesBesideIt) {
  const fs::path source = write_score("píseň.musicxml", musicxml(kNotes));
  const std::string original = read_bytes(source);
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  ASSERT_TRUE(window_->start_up(source.string()));
  EXPECT_EQ(dialogs_.messages, Texts{"Vynechávám, co partitura nepojme: legatové obloučky"});
  EXPECT_EQ(window_->score().takt, 3);
  EXPECT_EQ(window_->score().elements,
            (std::vector<Element>{{4, 1, 8}, {2, 1, 11}}));  // G half, B flat as Ais

  dialogs_.messages.clear();
  window_->cmdSave_Click();
  const fs::path beside = root_ / "píseň.xml";
  EXPECT_EQ(dialogs_.messages,
            (Texts{sestav_xml(window_->score()),
                   std::string(kSavedBeside) + beside.string() + kSavedBesideEnd}));
  EXPECT_EQ(read_bytes(beside), sestav_xml(window_->score()));
  EXPECT_EQ(read_bytes(source), original);
  EXPECT_EQ(window_->path(), beside.string());

  // From now on the score file is the one in use: no third file.
  dialogs_.messages.clear();
  dialogs_.inputs = {"+2"};
  window_->transpozice_Click();
  window_->cmdSave_Click();
  EXPECT_EQ(dialogs_.messages, Texts{sestav_xml(window_->score())});
  EXPECT_EQ(read_bytes(beside), sestav_xml(window_->score()));
  EXPECT_FALSE(fs::exists(root_ / "píseň-1.xml"));
  EXPECT_EQ(read_bytes(source), original);
}

// An ABC tune the same way: its melody in the window, Uložit beside it, the tune book untouched.
TEST_F(MusicXmlWindowTest, OpensAnAbcTuneAndSavesBesideIt) {
  const fs::path source = write_score("zpěvník.abc",
                                      "X:1\nT:Hoj\nM:3/4\nL:1/4\nQ:1/4=132\nK:F\n(G2 B)|]\n"
                                      "\nX:2\nT:Druhá\nK:C\nC\n");
  const std::string original = read_bytes(source);
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  dialogs_.choices = {0};  // of the two tunes, the first
  ASSERT_TRUE(window_->start_up(source.string()));
  EXPECT_EQ(dialogs_.items_shown, (std::vector<Texts>{{"Hoj (č. 1)", "Druhá (č. 2)"}}));
  EXPECT_EQ(dialogs_.messages, Texts{"Vynechávám, co partitura nepojme: legatové obloučky"});
  EXPECT_EQ(window_->score().nazev, "Hoj");
  EXPECT_EQ(window_->score().tempo, 132);
  EXPECT_EQ(window_->sound().tempo(), 132);
  EXPECT_EQ(window_->score().elements, (std::vector<Element>{{4, 1, 8}, {2, 1, 11}}));

  dialogs_.messages.clear();
  window_->cmdSave_Click();
  const fs::path beside = root_ / "zpěvník.xml";
  EXPECT_EQ(dialogs_.messages,
            (Texts{sestav_xml(window_->score()),
                   std::string(kSavedBeside) + beside.string() + kSavedBesideAbcEnd}));
  EXPECT_EQ(read_bytes(beside), sestav_xml(window_->score()));
  EXPECT_EQ(read_bytes(source), original);
  // The caption names the file Uložit writes from now on; Ulož jako offers it too.
  EXPECT_EQ(window_->windowTitle().toStdString(), beside.string());
  dialogs_.save_paths = {""};  // cancelled
  window_->cmdSaveAs_Click();
  EXPECT_EQ(dialogs_.requests.back().name, "zpěvník.xml");
}

// A tune book opened in the window asks which tune; Zrušit opens nothing. At start, Zrušit
// leaves a new score, as a cancelled open dialog does.
TEST_F(MusicXmlWindowTest, ATuneBookAsksWhichTune) {
  const fs::path book = write_score("zpěvník.abc",
                                    "%abc\nX:3\nT:Hoj\nK:F\nF|]\n\nX:7\nK:C\nT:Část\nC D|]\n\n"
                                    "X:9\nT:Třetí\nT:jinak\nK:G\nG|]\n");
  const fs::path score =
      write_score("píseň.xml", "<skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"C\"/></skladba>");
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  ASSERT_TRUE(window_->start_up(score.string()));
  EXPECT_TRUE(dialogs_.calls.empty());  // a score file asks nothing

  dialogs_.open_paths = {book.string(), book.string()};
  dialogs_.choices = {1, std::nullopt};
  window_->open_command();
  EXPECT_EQ(dialogs_.prompts, Texts{kTunePrompt});
  EXPECT_EQ(dialogs_.items_shown,
            (std::vector<Texts>{{"Hoj (č. 3)", "Píseň č. 7", "Třetí (č. 9)"}}));
  EXPECT_EQ(window_->path(), book.string());
  EXPECT_EQ(window_->score().elements.size(), 2u);
  // The part's title is left out; of the other tunes, chosen against, no word.
  EXPECT_EQ(dialogs_.messages, Texts{"Vynechávám, co partitura nepojme: další údaje záhlaví (T:)"});
  window_->open_command();
  EXPECT_EQ(window_->score().elements.size(), 2u);  // cancelled: the tune stays

  // Two tunes of one X: number: the one chosen opens, not the first of that number.
  const fs::path twice =
      write_score("sborník.abc", "X:1\nT:Hoj\nK:C\nC|]\n\nX:1\nT:Znovu\nK:C\nD E|]\n");
  dialogs_.open_paths = {twice.string()};
  dialogs_.choices = {1};
  window_->open_command();
  EXPECT_EQ(window_->score().nazev, "Znovu");
  EXPECT_EQ(window_->score().elements.size(), 2u);

  ScriptedDialogs other;
  other.choices = {std::nullopt};
  frmMain started(other, app_dir_.string());
  ASSERT_TRUE(started.start_up(book.string()));
  EXPECT_TRUE(started.path().empty());
  EXPECT_TRUE(is_blank(started.score()));
}

// --tune given at start chooses the tune the window opens; given with a score that is no ABC
// file, the window says so and does not start.
TEST_F(MusicXmlWindowTest, TheTuneGivenAtStartIsOpened) {
  const fs::path book =
      write_score("zpěvník.abc", "X:1\nT:Hoj\nK:F\nF|]\n\nX:2\nT:Druhá\nK:C\nC D|]\n");
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  ASSERT_TRUE(window_->start_up(book.string(), exchange::ReadOptions{2, std::nullopt}));
  EXPECT_EQ(window_->score().nazev, "Druhá");
  EXPECT_EQ(window_->score().elements.size(), 2u);

  const fs::path score =
      write_score("píseň.xml", "<skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"C\"/></skladba>");
  ScriptedDialogs other;
  frmMain plain(other, app_dir_.string());
  EXPECT_FALSE(plain.start_up(score.string(), exchange::ReadOptions{2, std::nullopt}));
  EXPECT_EQ(other.messages, Texts{kTuneOnlyForAbc});
  EXPECT_FALSE(plain.start_up(score.string(), exchange::ReadOptions{std::nullopt, 2}));
  EXPECT_EQ(other.messages, (Texts{kTuneOnlyForAbc, kTrackOnlyForMidi}));
}

TEST_F(MusicXmlWindowTest, AnXmlFileWithMusicXmlInsideIsNotOverwritten) {
  const fs::path source = write_score("tune.xml", musicxml(kNotes));
  const std::string original = read_bytes(source);
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  ASSERT_TRUE(window_->start_up(source.string()));
  window_->cmdSave_Click();
  EXPECT_EQ(read_bytes(source), original);
  EXPECT_EQ(read_bytes(root_ / "tune-1.xml"), sestav_xml(window_->score()));
}

TEST_F(MusicXmlWindowTest, SaveAsOffersTheScoreFileNameBeside) {
  const fs::path source = write_score("song.musicxml", musicxml(kNotes));
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  ASSERT_TRUE(window_->start_up(source.string()));
  dialogs_.save_paths = {""};  // cancelled
  window_->cmdSaveAs_Click();
  ASSERT_EQ(dialogs_.requests.size(), 1u);
  EXPECT_EQ(dialogs_.requests[0].name, "song.xml");
  EXPECT_EQ(dialogs_.requests[0].folder, root_.string());
}

TEST_F(MusicXmlWindowTest, ARefusedFileIsNotOpened) {
  const fs::path source =
      write_score("chord.musicxml",
                  musicxml(kNotes + "<note><chord/><pitch><step>D</step><octave>5</octave></pitch>"
                                    "<duration>1</duration></note>"));
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  EXPECT_FALSE(window_->start_up(source.string()));
  ASSERT_FALSE(dialogs_.messages.empty());
  EXPECT_EQ(dialogs_.messages.back(), "Nelze načíst takt 1: akord (více not současně)");
}

// A MIDI file likewise: read as a melody, saved beside it as a score file, the MIDI file kept.
TEST_F(MusicXmlWindowTest, OpensAMidiFileAndSavesBesideIt) {
  // Format 0 at 480 ticks a quarter: G4 a quarter, then A4 a half.
  const std::string midi = std::string("MThd\0\0\0\6\0\0\0\1\x01\xE0MTrk\0\0\0\x13", 22) +
                           std::string(
                               "\0\x90\x43\x50\x83\x60\x43\0\0\x45\x50\x87\x40\x45\0"
                               "\0\xFF\x2F\0",
                               19);
  const fs::path source = write_score("nahrávka.mid", midi);
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  ASSERT_TRUE(window_->start_up(source.string()));
  EXPECT_EQ(dialogs_.messages, Texts{});
  EXPECT_EQ(window_->score().elements, (std::vector<Element>{{2, 1, 8}, {4, 1, 10}}));
  window_->cmdSave_Click();
  const fs::path beside = root_ / "nahrávka.xml";
  EXPECT_EQ(dialogs_.messages.back(),
            std::string(kSavedBeside) + beside.string() + kSavedBesideMidiEnd);
  EXPECT_EQ(read_bytes(beside), sestav_xml(window_->score()));
  EXPECT_EQ(read_bytes(source), midi);
}

// A MIDI file of several tracks with notes asks which track, naming each with its notes.
TEST_F(MusicXmlWindowTest, AMidiFileOfSeveralTracksAsksWhichTrack) {
  const auto chunk = [](const std::string& events) {
    const auto n = events.size();
    return std::string("MTrk") + static_cast<char>(n >> 24) + static_cast<char>(n >> 16 & 0xFF) +
           static_cast<char>(n >> 8 & 0xFF) + static_cast<char>(n & 0xFF) + events;
  };
  const std::string end("\0\xFF\x2F\0", 4);
  // Format 1 at 480 ticks a quarter: a conductor track, "Melodie" (G4 and A4 quarters), then
  // a track of one C5.
  const std::string midi =
      std::string("MThd\0\0\0\6\0\1\0\3\x01\xE0", 14) + chunk(end) +
      chunk(std::string("\0\xFF\x03\x07Melodie\0\x90\x43\x50\x83\x60\x43\0\0\x45\x50\x83\x60"
                        "\x45\0",
                        26) +
            end) +
      chunk(std::string("\0\x90\x48\x50\x83\x60\x48\0", 8) + end);
  const fs::path source = write_score("nahrávka.mid", midi);
  window_ = std::make_unique<frmMain>(dialogs_, app_dir_.string());
  dialogs_.choices = {1};
  ASSERT_TRUE(window_->start_up(source.string()));
  EXPECT_EQ(dialogs_.prompts, Texts{kTrackPrompt});
  EXPECT_EQ(dialogs_.items_shown,
            (std::vector<Texts>{{"Stopa 2: Melodie (2 noty)", "Stopa 3 (1 nota)"}}));
  EXPECT_EQ(window_->score().elements, (std::vector<Element>{{2, 1, 14}}));
  EXPECT_EQ(dialogs_.messages, Texts{});
}

}  // namespace
}  // namespace ruvy
