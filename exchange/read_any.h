#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/abc_reader.h"
#include "exchange/midi_reader.h"
#include "score/reader.h"

namespace ruvy::exchange {

enum class Format { skladba, musicxml, abc, midi };

struct Opened {
  ReadResult read;
  Format format = Format::skladba;  // what the file was read as
};

// What a reader is asked beyond the file.
struct ReadOptions {
  std::optional<int> tune;      // the X: number of an ABC tune; none: the first
  std::optional<int> track;     // of a MIDI file, from 1; none: the first with notes
  std::size_t tune_repeat = 0;  // of tunes that share that number, how many to pass over
};

// Reads a score in any format the program knows: .mxl and .musicxml as MusicXML, .mid, .midi
// and a file of another name that begins as a MIDI file does as MIDI, .xml as MusicXML when its
// root says so (score-partwise or score-timewise), .abc as ABC, and a file of another name as
// ABC when it starts with an X: field; everything else as a score file.
Opened read_any(const std::string& path, const ReadOptions& options = {});

// The same for a document held in memory (standard input): MIDI by its first bytes, MusicXML
// when its root says so, ABC when it starts with an X: field.
Opened read_any_text(std::string_view text, const ReadOptions& options = {});

// Whether read_any reads the file as MIDI (by its name, or by its first bytes when it has none
// of the names of the other formats).
bool is_midi_path(const std::string& path);

// The tunes of the file when read_any reads it as ABC; empty for any other file, or one that
// cannot be read.
std::vector<AbcTune> abc_tunes_in(const std::string& path);

// The tracks with notes of the file when read_any reads it as MIDI; empty for any other file.
std::vector<MidiTrack> midi_tracks_in(const std::string& path);

// Where a score read from MusicXML is saved as a score file: beside it, under its name with
// .xml, or with -1, -2, ... added when that name is the MusicXML file itself or already taken.
std::string skladba_path_beside(const std::string& musicxml_path);

}  // namespace ruvy::exchange
