#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ruvy {

// A chord symbol in the Czech guitar forms: a root (C Cis D Es E F Fis G As A B H, where B is
// B flat and H B natural), a quality from the table, an optional bass after "/".
struct Chord {
  int root = 0;             // semitone above C, 0 to 11
  int quality = 0;          // index into chord_qualities()
  std::optional<int> bass;  // semitone above C

  friend bool operator==(const Chord&, const Chord&) = default;
};

struct ChordQuality {
  std::string_view written;        // as the score file writes it after the root: "", "mi", "7", ...
  std::string_view musicxml;       // the MusicXML <kind>
  std::string_view lilypond;       // the chordmode modifier after ":" ("" for a major triad)
  std::span<const int> intervals;  // semitones above the root, the root first
};
std::span<const ChordQuality> chord_qualities();

// Reads a written chord; also the spellings Des Dis Ges Gis Ais and "m" for "mi". Nothing for a
// text the table does not hold.
std::optional<Chord> parse_chord(std::string_view text);
// The written form: every root spelled as the table spells it.
std::string chord_text(const Chord& chord);
// The root's written name, "C" to "H".
std::string_view chord_root_name(int semitone);

// The message for a chord the table does not hold, naming the text; `where` says where it
// stands ("u elementu 5 (nota)"), empty where the user is typing it.
std::string bad_chord_message(std::string_view text, std::string_view where = {});

// The written chord moved by `semitones`, root and bass; the text itself when it is no chord.
std::string transpose_chord(std::string_view text, int semitones);

}  // namespace ruvy
