#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/number.h"
#include "score/reader.h"

namespace ruvy::exchange {

// A track of a Standard MIDI File, counted from 1 as sequencers number them.
inline constexpr WholeRange kMidiTrackRange{1, 65535};

// A Standard MIDI File (format 0 or 1) read as a melody: the first track with notes, or the
// track numbered `track`; in it the notes of the first channel that plays any (the drums of
// channel 10 aside). The time signature, key signature, tempo and the sequence's name come from
// any track, the lyrics from the melody's track. Times are snapped to eighths at the file's
// resolution when they are off by less than a quarter of an eighth, the gaps become rests.
// What the score cannot hold (a chord, a pitch outside its range, a time that is no eighth) is
// refused naming the bar; what it only leaves out is listed in one message. Never throws for
// bad input.
ReadResult read_midi_bytes(std::string_view bytes, std::optional<int> track = std::nullopt);

// The same from a file.
ReadResult read_midi_file(const std::string& path, std::optional<int> track = std::nullopt);

// A track that has notes: its number (from 1, as `track` counts), its name and how many notes
// its melody channel plays.
struct MidiTrack {
  int number = 0;
  std::string name;
  std::size_t notes = 0;
  friend bool operator==(const MidiTrack&, const MidiTrack&) = default;
};
// The tracks with notes, in their order; none for bytes that are no MIDI file we read.
std::vector<MidiTrack> midi_tracks(std::string_view bytes);

// Whether the bytes begin as a Standard MIDI File does.
inline bool is_midi_header(std::string_view head) { return head.starts_with("MThd"); }

}  // namespace ruvy::exchange
