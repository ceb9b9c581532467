// A song's MIDI file as mido reads it: the title as the track's name, a lyric event per syllable.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sound/midi.h"
#include "sound/notes.h"
#include "tests/command.h"

namespace ruvy {
namespace {

TEST(SongMidi, MidoReadsTheTrackNameAndTheSyllablesAtTheirNotes) {
  Score score;
  score.takt = 2;
  score.nazev = "Pec nám spadla";
  score.elements = {Element{2, 1, 22}, Element{2, 1, 18}, Element{2, 0, 0},
                    Element{1, 1, 22}, Element{1, 1, 18}, Element{2, 1, 18}};
  score.elements[0].text.set_slabika("Pec");
  score.elements[1].text.set_slabika("nám");
  score.elements[3].text.set_slabika("spad-");
  score.elements[4].text.set_slabika("la");
  score.elements[5].text.set_slabika("_");
  const auto file = std::filesystem::temp_directory_path() / "ruvy_song_midi_test.mid";
  std::ofstream(file, std::ios::binary) << midi_file(note_events(score), Tempo{100}, 1);
  const std::string command =
      "/usr/bin/python3 -c \"import sys, mido\n"
      "now = 0\n"
      "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
      "    now += m.time\n"
      "    if m.type in ('track_name', 'lyrics'):\n"
      "        t = m.name if m.type == 'track_name' else m.text\n"
      "        print(m.type, now, t.encode('latin-1').decode('utf-8'))\n"
      "\" '" +
      file.string() + "'";
  const auto [status, out] = ruvy::testing::run_command(command);
  EXPECT_EQ(status, 0) << out << "\ninstall python3-mido (scripts/setup.sh does)";
  std::filesystem::remove(file);
  // 480 ticks a quarter; the rest takes its time, "_" sings nothing new.
  EXPECT_EQ(out,
            "track_name 0 Pec nám spadla\n"
            "lyrics 0 Pec\n"
            "lyrics 480 nám\n"
            "lyrics 1440 spad-\n"
            "lyrics 1680 la\n");
}

}  // namespace
}  // namespace ruvy
