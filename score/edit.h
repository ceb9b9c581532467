#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/model.h"

namespace ruvy {

// An answer typed into an input box.
struct Answer {
  enum class Kind { Empty, Invalid, Number } kind = Kind::Empty;
  std::int16_t value = 0;  // for Number: the answer rounded to an integer, ties to even
};
Answer read_answer(std::string_view text);

struct EditResult {
  bool applied = false;                // the score changed and must be drawn again
  std::optional<std::string> message;  // to show the user (a refusal or a warning)
};

// Transposition by k pitch-code steps, with the two range checks.
EditResult transpose(Score& score, int k);
// New bar length t: refused for t <= 0, applied with a warning outside 3..5.
EditResult set_bar_length(Score& score, int t);

// A new time signature (any the score file can hold); warns as set_bar_length does where no
// signature can be drawn.
EditResult set_time_signature(Score& score, TimeSignature time);
// The same from a typed "6/8": blank changes nothing, anything else refused naming the value.
EditResult time_signature_answer(Score& score, std::string_view answer);

// A new key signature from its name as the score file writes it ("F", "Es", "Fis"): blank
// changes nothing, anything else is refused naming the value. The notes keep their pitches.
EditResult key_answer(Score& score, std::string_view answer);

// The commands as the buttons run them on the typed answer: an empty answer changes nothing
// and shows nothing, an answer that is not a 16-bit number gives "neplatný vstup".
EditResult transpose_answer(Score& score, std::string_view answer);
EditResult bar_length_answer(Score& score, std::string_view answer);

// Musical transposition by n semitones: every note keeps its place in the melody's intervals
// (C E G +2 gives D Fis A), and the key moves with it (transposed_key). Pitches are spelled with
// sharps only and never with the nameless codes 5, 13 and 19; rests are left alone; chords move
// with the notes, spelled as the chord table spells them. Refused, with a message naming the
// limit, when a note would leave C to h (codes 0 to 26). The bounds follow the new pitches.
EditResult transpose_semitones(Score& score, int n);
EditResult transpose_semitones_answer(Score& score, std::string_view answer);

// `min_vyska` and `max_vyska` from the notes: 50 and 0 when there are none.
void recompute_bounds(Score& score);

// Single-note edits on the element at `index`. Each refuses (applied false, a message saying
// why) a change the score cannot hold and leaves the score as it was; each recomputes the
// bounds. Pitch edits need a note.
struct NoteEdit {
  bool applied = false;
  std::optional<std::string> message;
  std::optional<std::size_t> selection;  // the element to select afterwards
};
// One staff step up (+1) or down (-1), to the note the key signature gives that step.
NoteEdit step_note(Score& score, std::size_t index, int direction);
// One semitone up or down, spelled with a sharp where there is no natural.
NoteEdit semitone_note(Score& score, std::size_t index, int direction);
// A new duration, in eighths (above 0).
NoteEdit set_duration(Score& score, std::size_t index, int eighths);
// Adds a dot (half the value again) or takes it away.
NoteEdit toggle_dot(Score& score, std::size_t index);
// An inserted element carries no repeat sign, and the ending of the elements around it when
// it goes inside one.
// Inserts `element` after `after`, or at the end when there is none; selects it.
NoteEdit insert_after(Score& score, std::optional<std::size_t> after, const Element& element);
// Inserts `element` before `before`, or at the start when there is none; selects it.
NoteEdit insert_before(Score& score, std::optional<std::size_t> before, const Element& element);
// Removes the element; selects the one that took its place, else the one before.
NoteEdit remove_element(Score& score, std::size_t index);

// A repeat's start before the element at `index` (kRepeatStart) or its end after it
// (kRepeatEnd): set, or taken away when it is there.
NoteEdit toggle_repeat(Score& score, std::size_t index, std::uint8_t mark);
// The ending `number` (1 or 2) on the elements `first` to `last`: set on them all, or taken away
// when they all have it already. Selects `selection`.
NoteEdit toggle_volta(Score& score, std::size_t first, std::size_t last, std::uint8_t number,
                      std::size_t selection);

// A score to start from: the time signature and key asked for, and one bar's rest, so that there
// is something to draw and to type over.
Score blank_score(TimeSignature time, std::int8_t tonina);
// True for a score as blank_score makes it: its rest is there to be replaced by the first note.
bool is_blank(const Score& score);

// The syllable sung on the note at `index` (empty clears it); blanks around it and control
// characters are dropped. Refused on a rest.
NoteEdit set_syllable(Score& score, std::size_t index, std::string_view text);
// The chord of the element at `index` (empty or blank clears it), in the table's written form.
// Refused, naming the text, when the table does not hold it.
NoteEdit set_chord(Score& score, std::size_t index, std::string_view text);

// The syllables of a verse typed as one text: words apart by blanks, syllables within a word
// by "-" (which stays at the end of the syllable before it), "_" alone holding a syllable over
// the next note. Punctuation stays with its syllable.
std::vector<std::string> verse_syllables(std::string_view text);
// The note a verse's syllable after (`direction` +1) or before (-1) the element `from` goes on:
// rests and notes of no length are skipped; nothing past either end.
std::optional<std::size_t> verse_note(const Score& score, std::size_t from, int direction);
// Lays the verse's syllables on the notes from `from` on (rests skipped), one a note; notes
// past the last syllable keep theirs. A verse longer than the notes left says how many
// syllables did not fit, the rest laid all the same.
NoteEdit lay_verse(Score& score, std::size_t from, std::string_view text);

}  // namespace ruvy
