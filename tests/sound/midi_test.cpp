#include "sound/midi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "melody.h"
#include "tests/command.h"
#include "tests/files.h"

namespace ruvy {
namespace {

using test::note;
using test::rest;
using test::score_of;
using test::with_unit;

namespace fs = std::filesystem;

// Debian's Python, where python3-mido installs; a python3 earlier on the PATH may lack it.
constexpr const char* kPython = "/usr/bin/python3";

bool have_mido() {
  const std::string command = std::string(kPython) + " -c 'import mido' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// What mido reads from the file, one line per fact.
std::vector<std::string> read_back(const fs::path& file) {
  const std::string command =
      std::string(kPython) + " " RUVY_TEST_DIR "/read_midi.py '" + file.string() + "'";
  std::vector<std::string> lines;
  const auto [status, all] = ruvy::testing::run_command(command);
  EXPECT_EQ(status, 0) << all;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct MidiCase {
  const char* name;
  Score score;
  int tempo;
  int program;
  std::vector<std::string> facts;
};

void PrintTo(const MidiCase& c, std::ostream* os) { *os << c.name; }

class MidiByMido : public ::testing::TestWithParam<MidiCase> {};

TEST_P(MidiByMido, SameMelody) {
  ASSERT_TRUE(have_mido()) << "install python3-mido (scripts/setup.sh does)";
  const MidiCase& c = GetParam();
  const testing::ScratchDir dir;
  const fs::path file = dir.path() / "melody.mid";
  std::ofstream(file, std::ios::binary)
      << midi_file(note_events(c.score), Tempo{c.tempo}, c.program);
  EXPECT_EQ(read_back(file), c.facts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MidiByMido,
    ::testing::Values(
        // 3/4 at 90: a note over the bar line sounds once, a rest, a repeated key, a zero slot.
        MidiCase{"three_four",
                 score_of(3, {note(4, 4), note(4, 4), rest(2), Element{}, note(1, 26), note(3, 0)}),
                 90,
                 1,
                 {"type 0", "tracks 1", "ticks_per_beat 480", "seconds 4.666662", "tempo 666666",
                  "time_signature 3/4", "program 0 channel 0", "end 3360", "note 0 960 64 100",
                  "note 960 960 64 80", "note 2400 240 83 80", "note 2640 720 60 80"}},
        // A trailing rest keeps its time; the violin; the fastest tempo.
        MidiCase{"five_four_violin",
                 score_of(5, {note(10, 14), note(2, 15), rest(4)}),
                 400,
                 41,
                 {"type 0", "tracks 1", "ticks_per_beat 480", "seconds 1.200000", "tempo 150000",
                  "time_signature 5/4", "program 40 channel 0", "end 3840", "note 0 2400 72 100",
                  "note 2400 480 73 100"}},
        // The lower number as written, the beat of 6/8 a dotted quarter.
        MidiCase{"six_eight",
                 with_unit(8, score_of(6, {note(3, 14), note(3, 16)})),
                 100,
                 1,
                 {"type 0", "tracks 1", "ticks_per_beat 480", "seconds 1.800000", "tempo 600000",
                  "time_signature 6/8", "program 0 channel 0", "end 1440", "note 0 720 72 100",
                  "note 720 720 74 90"}},
        MidiCase{"key_of_e_flat",
                 [] {
                   Score s = score_of(4, {note(2, 3)});
                   s.tonina = -3;
                   return s;
                 }(),
                 100,
                 1,
                 {"type 0", "tracks 1", "ticks_per_beat 480", "seconds 0.600000", "tempo 600000",
                  "time_signature 4/4", "key_signature Eb", "program 0 channel 0", "end 480",
                  "note 0 480 63 100"}},
        MidiCase{"two_two",
                 with_unit(2, score_of(2, {note(8, 14)})),
                 100,
                 1,
                 {"type 0", "tracks 1", "ticks_per_beat 480", "seconds 2.400000", "tempo 600000",
                  "time_signature 2/2", "program 0 channel 0", "end 1920", "note 0 1920 72 100"}},
        // A repeat is played out: mido hears both passes and the second ending.
        MidiCase{"repeat_with_two_endings",
                 [] {
                   Score s = score_of(2, {note(2, 14), note(2, 16), note(4, 18), note(4, 20)});
                   s.elements[0].repetice = kRepeatStart;
                   s.elements[2].repetice = kRepeatEnd;
                   s.elements[2].volta = 1;
                   s.elements[3].volta = 2;
                   return s;
                 }(),
                 120,
                 1,
                 {"type 0", "tracks 1", "ticks_per_beat 480", "seconds 4.000000", "tempo 500000",
                  "time_signature 2/4", "program 0 channel 0", "end 3840", "note 0 480 72 100",
                  "note 480 480 74 80", "note 960 960 76 100", "note 1920 480 72 100",
                  "note 2400 480 74 80", "note 2880 960 77 100"}},
        // No time signature carries a bar of 300 beats; the last program.
        MidiCase{"no_signature_for_huge_bars",
                 score_of(300, {note(2, 22)}),
                 20,
                 128,
                 {"type 0", "tracks 1", "ticks_per_beat 480", "seconds 3.000000", "tempo 3000000",
                  "program 127 channel 0", "end 480", "note 0 480 79 100"}}));

TEST(Midi, ProgramOutsideIsAnError) {
  const Melody melody = note_events(score_of(4, {note(2, 4)}));
  EXPECT_THROW(midi_file(melody, Tempo{}, 0), SoundError);
  EXPECT_THROW(midi_file(melody, Tempo{}, 129), SoundError);
}

}  // namespace
}  // namespace ruvy
