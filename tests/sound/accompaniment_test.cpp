// The chords played under the melody: their notes and times, and the MIDI file's second channel
// as python3-mido reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/midi.h"
#include "sound/notes.h"
#include "tests/command.h"
#include "tests/sound/melody.h"

namespace ruvy {
namespace {

using test::note;
using test::rest;
using test::score_of;

Score with_chords(Score s, std::initializer_list<std::pair<std::size_t, const char*>> chords) {
  for (const auto& [at, chord] : chords) s.elements[at].text.set_akord(chord);
  return s;
}

// Each event as "start+length key velocity #element".
std::vector<std::string> described(const std::vector<NoteEvent>& events) {
  std::vector<std::string> out;
  for (const NoteEvent& e : events)
    out.push_back(std::to_string(e.start) + "+" + std::to_string(e.length) + " " +
                  std::to_string(e.key) + " " + std::to_string(e.velocity) + " #" +
                  std::to_string(e.element));
  return out;
}

struct ChordCase {
  const char* name;
  Score score;
  std::vector<std::string> events;
};

void PrintTo(const ChordCase& c, std::ostream* os) { *os << c.name; }

class Accompaniment : public ::testing::TestWithParam<ChordCase> {};

TEST_P(Accompaniment, EachChordUntilTheNext) {
  const ChordCase& c = GetParam();
  Melody melody = note_events(c.score);
  const auto notes = melody.notes;
  add_accompaniment(c.score, melody);
  EXPECT_EQ(described(melody.accompaniment), c.events);
  EXPECT_EQ(melody.notes, notes);  // the melody as it was
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Accompaniment,
    ::testing::Values(
        ChordCase{"no chords, no accompaniment", score_of(2, {note(2, 0), note(2, 4)}), {}},
        // C E G from C3, then A C E folded into the octave: C3 E3 A3.
        ChordCase{"a chord until the next, the last to the end",
                  with_chords(score_of(2, {note(2, 14), note(2, 12), note(4, 10)}),
                              {{0, "C"}, {2, "Ami"}}),
                  {"0+4 48 60 #0", "0+4 52 60 #0", "0+4 55 60 #0", "4+4 48 60 #2",
                   "4+4 52 60 #2", "4+4 57 60 #2"}},
        ChordCase{"on a rest too, and through the rests after the last note",
                  with_chords(score_of(2, {rest(2), note(2, 8), rest(4)}), {{0, "G7"}}),
                  {"0+8 50 60 #0", "0+8 53 60 #0", "0+8 55 60 #0", "0+8 59 60 #0"}},
        ChordCase{"a bass after the slash an octave lower",
                  with_chords(score_of(2, {note(4, 8)}), {{0, "C/G"}}),
                  {"0+4 43 60 #0", "0+4 48 60 #0", "0+4 52 60 #0", "0+4 55 60 #0"}},
        ChordCase{"a text that is no chord sounds nothing and ends nothing",
                  with_chords(score_of(2, {note(2, 0), note(2, 2), note(4, 4)}),
                              {{0, "D"}, {1, "tutti"}}),
                  {"0+8 50 60 #0", "0+8 54 60 #0", "0+8 57 60 #0"}},
        ChordCase{"a repeat plays its chords again",
                  [] {
                    Score s = with_chords(score_of(2, {note(4, 0), note(4, 2)}),
                                          {{0, "F"}, {1, "C"}});
                    s.elements[0].repetice = kRepeatStart;
                    s.elements[1].repetice = kRepeatEnd;
                    return s;
                  }(),
                  {"0+4 48 60 #0", "0+4 53 60 #0", "0+4 57 60 #0", "4+4 48 60 #1",
                   "4+4 52 60 #1", "4+4 55 60 #1", "8+4 48 60 #0", "8+4 53 60 #0",
                   "8+4 57 60 #0", "12+4 48 60 #1", "12+4 52 60 #1", "12+4 55 60 #1"}}));

TEST(AccompanimentMidi, MidoReadsTheChordsOnTheSecondChannelWithTheGuitar) {
  Score score =
      with_chords(score_of(2, {note(2, 14), note(2, 12), note(4, 10)}), {{0, "C"}, {2, "Ami"}});
  Melody melody = note_events(score);
  add_accompaniment(score, melody);
  const auto file = std::filesystem::temp_directory_path() /
                    ("ruvy_accompaniment_" + std::to_string(::getpid()) + ".mid");
  std::ofstream(file, std::ios::binary) << midi_file(melody, Tempo{100}, 1);
  const std::string command =
      "/usr/bin/python3 -c \"import sys, mido\n"
      "now = 0\n"
      "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
      "    now += m.time\n"
      "    if m.type == 'program_change':\n"
      "        print('program', m.channel, m.program)\n"
      "    elif m.type == 'note_on':\n"
      "        print('on', now, m.channel, m.note, m.velocity)\n"
      "\" '" +
      file.string() + "'";
  const auto [status, out] = ruvy::testing::run_command(command);
  EXPECT_EQ(status, 0) << out << "\ninstall python3-mido (scripts/setup.sh does)";
  std::filesystem::remove(file);
  // Programs counted from 0: the piano, the nylon guitar; chords softer than the melody.
  EXPECT_EQ(out,
            "program 0 0\n"
            "program 1 24\n"
            "on 0 0 72 100\n"
            "on 0 1 48 60\n"
            "on 0 1 52 60\n"
            "on 0 1 55 60\n"
            "on 480 0 71 80\n"
            "on 960 0 69 100\n"
            "on 960 1 48 60\n"
            "on 960 1 52 60\n"
            "on 960 1 57 60\n");
}

}  // namespace
}  // namespace ruvy
