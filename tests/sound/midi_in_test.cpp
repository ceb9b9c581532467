// MIDI files read back: our own export into the same score, and files python3-mido writes in
// the styles of other programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "exchange/messages.h"
#include "exchange/midi_reader.h"
#include "score/edit.h"
#include "sound/midi.h"
#include "sound/notes.h"
#include "tests/command.h"
#include "tests/melody.h"

namespace ruvy {
namespace {

using testing::note;
using testing::rest;
using testing::score_of;
using testing::with_unit;

struct RoundTrip {
  const char* name;
  Score score;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class OurMidi : public ::testing::TestWithParam<RoundTrip> {};

Score with_key(std::int8_t fifths, Score s) {
  s.tonina = fifths;
  return s;
}
Score with_pickup(std::int16_t eighths, Score s) {
  s.predtakt = eighths;
  return s;
}
Score with_tempo(std::int16_t bpm, Score s) {
  s.tempo = bpm;
  return s;
}
Score song(Score s) {
  s.nazev = "Pec nám spadla";
  s.elements[0].text.set_slabika("Pec");
  s.elements[1].text.set_slabika("spad-");
  s.elements[2].text.set_slabika("la");
  return s;
}

TEST_P(OurMidi, ReadsBackIntoTheSameScore) {
  Score score = GetParam().score;
  const std::string file =
      midi_file(note_events(score), Tempo{score_tempo(score)}, kDefaultProgram);
  const ReadResult r = exchange::read_midi_bytes(file);
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_TRUE(r.messages.empty()) << r.messages.front();
  recompute_bounds(score);
  EXPECT_EQ(r.score, score);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, OurMidi,
    ::testing::Values(
        RoundTrip{"a note tied over the bar line",
                  score_of(4, {note(6, 0), note(6, 2), note(4, 4)})},
        RoundTrip{"rests first, between and last",
                  score_of(3, {rest(2), note(2, 8), rest(1), note(1, 10), rest(6)})},
        RoundTrip{"dotted values", score_of(4, {note(3, 4), note(1, 6), note(6, 8), note(2, 8)})},
        RoundTrip{"sharps", score_of(2, {note(1, 1), note(1, 3), note(2, 7), note(4, 25)})},
        RoundTrip{"a key of three flats", with_key(-3, score_of(4, {note(8, 4)}))},
        RoundTrip{"6/8",
                  with_unit(8, score_of(6, {note(3, 0), note(1, 4), note(2, 8), note(6, 14)}))},
        RoundTrip{"a pickup of one beat in 3/4",
                  with_pickup(2, score_of(3, {note(2, 8), note(6, 14), note(4, 12), rest(2)}))},
        RoundTrip{"a pickup that starts with a rest",
                  with_pickup(3, score_of(4, {rest(1), note(2, 4), note(8, 8)}))},
        RoundTrip{"a tempo of its own", with_tempo(72, score_of(3, {note(6, 8)}))},
        RoundTrip{"a song: the title and the syllables",
                  song(score_of(2, {note(2, 22), note(1, 18), note(1, 18), rest(4)}))}));

std::string run(const std::string& command) {
  auto [status, out] = ruvy::testing::run_command(command);
  if (status != 0) out += "\n(failed: install python3-mido, scripts/setup.sh does)";
  return out;
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Files mido writes: it keeps running status, as most programs do.
class MidoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("ruvy_midi_in_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the Python lines with mido imported and `out` the file's path, then reads that file.
  ReadResult write_and_read(const std::string& python, std::optional<int> track = {}) {
    const auto path = dir_ / "tune.mid";
    const auto script = dir_ / "write.py";
    std::ofstream(script) << "import sys, mido\nfrom mido import Message, MetaMessage, "
                             "MidiFile, MidiTrack\nout = sys.argv[1]\n"
                          << python;
    const std::string said =
        run("/usr/bin/python3 '" + script.string() + "' '" + path.string() + "'");
    EXPECT_EQ(said, "");
    return exchange::read_midi_bytes(read_bytes(path), track);
  }

  std::filesystem::path dir_;
};

TEST_F(MidoFiles, FormatOneWithATempoTrackRunningStatusAndNoteOffsAsVelocityZero) {
  const ReadResult r = write_and_read(R"(
f = MidiFile(type=1, ticks_per_beat=384)
tempo = MidiTrack()
tempo.append(MetaMessage('track_name', name='Skákal pes', time=0))
tempo.append(MetaMessage('set_tempo', tempo=500000, time=0))
tempo.append(MetaMessage('time_signature', numerator=2, denominator=4, time=0))
tempo.append(MetaMessage('key_signature', key='G', time=0))
f.tracks.append(tempo)
tune = MidiTrack()
tune.append(Message('program_change', program=73, time=0))
for key, length, gap in [(67, 192, 0), (67, 192, 0), (64, 384, 0), (66, 192, 384), (69, 576, 0)]:
    tune.append(Message('note_on', note=key, velocity=90, time=gap))
    tune.append(Message('note_on', note=key, velocity=0, time=length))
f.tracks.append(tune)
f.save(out)
)");
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.score.nazev, "Skákal pes");
  EXPECT_EQ(r.score.takt, 2);
  EXPECT_EQ(r.score.tonina, 1);
  EXPECT_EQ(r.score.tempo, 120);
  EXPECT_EQ(r.score.elements, (std::vector<Element>{note(1, 8), note(1, 8), note(2, 4), rest(2),
                                                    note(1, 7), note(3, 10)}));
}

TEST_F(MidoFiles, ASequencersTimesOffByALittleAreSnapped) {
  // Played in: every time up to 40 ticks from its eighth at 480 ticks a quarter, legato notes
  // overlapping a little, the lyrics and a minor key.
  const ReadResult r = write_and_read(R"(
f = MidiFile(type=0, ticks_per_beat=480)
t = MidiTrack()
t.append(MetaMessage('key_signature', key='Dm', time=0))
t.append(MetaMessage('time_signature', numerator=3, denominator=4, time=0))
events = [(0, 'lyrics', 'Ach'), (10, 'on', 62), (500, 'lyrics', 'syn-'), (0, 'on', 65),
          (25, 'off', 62), (430, 'lyrics', 'ku'), (5, 'on', 69), (10, 'off', 65), (940, 'off', 69)]
for delta, kind, value in events:
    if kind == 'lyrics':
        t.append(MetaMessage('lyrics', text=value, time=delta))
    else:
        t.append(Message('note_on', note=value, velocity=80 if kind == 'on' else 0, time=delta))
f.tracks.append(t)
f.save(out)
)");
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.score.takt, 3);
  EXPECT_EQ(r.score.tonina, -1);
  std::vector<Element> expected = {note(2, 2), note(2, 6), note(4, 10)};
  expected[0].text.set_slabika("Ach");
  expected[1].text.set_slabika("syn-");
  expected[2].text.set_slabika("ku");
  EXPECT_EQ(r.score.elements, expected);
}

TEST_F(MidoFiles, OneOffByTooMuchIsRefusedSayingHowFar) {
  // Swung eighths: the second of each pair 80 ticks late at 480 a quarter.
  const ReadResult r = write_and_read(R"(
f = MidiFile(type=0, ticks_per_beat=480)
t = MidiTrack()
for bar in range(2):
    for key in (60, 62):
        t.append(Message('note_on', note=key, velocity=80, time=0))
        t.append(Message('note_off', note=key, velocity=64, time=960))
t.append(Message('note_on', note=64, velocity=80, time=0))
t.append(Message('note_off', note=64, velocity=64, time=320))
t.append(Message('note_on', note=65, velocity=80, time=0))
t.append(Message('note_off', note=65, velocity=64, time=160))
f.tracks.append(t)
f.save(out)
)");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(*r.error, std::string(exchange::msg::kRefusedBar) +
                          "3: " + exchange::msg::midi_off_eighth("80", "240"));
}

TEST_F(MidoFiles, TheTrackAskedFor) {
  const std::string python = R"(
f = MidiFile(type=1, ticks_per_beat=96)
for keys in ([60, 62], [72, 71]):
    t = MidiTrack()
    for key in keys:
        t.append(Message('note_on', note=key, velocity=80, time=0))
        t.append(Message('note_off', note=key, time=96))
    f.tracks.append(t)
f.save(out)
)";
  const ReadResult second = write_and_read(python, 2);
  ASSERT_TRUE(second.ok()) << *second.error;
  EXPECT_EQ(second.score.elements, (std::vector<Element>{note(2, 14), note(2, 12)}));
  EXPECT_EQ(second.messages, std::vector<std::string>{});  // the track asked for
}

}  // namespace
}  // namespace ruvy
