#include "sound/notes.h"

#include "render/pieces.h"
#include "score/edit.h"
#include "score/pitch.h"
#include "score/repeats.h"

namespace ruvy {

namespace {

// Far beyond any melody a person plays, and small enough that frames at any tempo and rate fit
// 64 bits.
constexpr std::int64_t kMaxLength = std::int64_t{1} << 31;

}  // namespace

std::optional<int> parse_tempo(std::string_view text) { return read_whole(text, kTempoRange); }

std::optional<int> parse_program(std::string_view text) { return read_whole(text, kProgramRange); }

int midi_key(int vyska) {
  const std::int64_t key = kLowCMidiKey + std::int64_t{semitone_of(vyska)};
  if (key < 0 || key > 127) {
    throw SoundError("Výšku " + std::to_string(vyska) + " nelze zahrát: je mimo rozsah MIDI");
  }
  return static_cast<int>(key);
}

Melody note_events(const Score& score) {
  Melody melody;
  melody.takt = score.takt;
  melody.jednotka = score.jednotka;
  melody.tonina = score.tonina;
  melody.predtakt = score.predtakt;
  melody.title = score.nazev;
  melody.element_starts.reserve(score.elements.size());

  // The element whose first piece opens a bar starts on the bar's first beat; in a compound
  // meter one that starts a later group of three eighths on a beat of its own.
  const bool compound = is_compound(score.takt, score.jednotka);
  std::vector<std::uint8_t> velocity(score.elements.size(), kNormalVelocity);
  std::int64_t in_bar = 0;
  const Piece* before = nullptr;
  Piece last;
  const auto accent = [&](const Piece& piece) {
    if (before == nullptr || before->bar != piece.bar) in_bar = 0;
    // An upbeat ends where a bar ends: its first note is no bar's first beat.
    if (before == nullptr && piece.bar == 0 && score.predtakt > 0)
      in_bar = bar_eighths(score) - score.predtakt;
    if (before == nullptr || before->element != piece.element) {
      if (in_bar == 0)
        velocity[piece.element] = kAccentVelocity;
      else if (compound && in_bar % 3 == 0)
        velocity[piece.element] = kBeatVelocity;
    }
    in_bar += piece.eighths();
    last = piece;
    before = &last;
  };
  // Words and chords count in what a score may draw: only their whole cut says it.
  if (has_song_text(score)) {
    for (const Piece& piece : cut_into_bars(score).pieces) accent(piece);
  } else {
    each_piece(score, accent);
  }

  // The elements in the order they sound, the repeats taken; each starts where it first sounds.
  const std::vector<std::size_t> order = unfold_repeats(score.elements);
  constexpr std::int64_t kNotYet = -1;
  melody.element_starts.assign(score.elements.size(), kNotYet);
  std::int64_t t = 0;
  for (const std::size_t i : order) {
    const Element& element = score.elements[i];
    const std::int64_t d = element_eighths(element);
    if (melody.element_starts[i] == kNotYet) melody.element_starts[i] = t;
    if (const std::string_view s = element.text.slabika();
        element.is_note != 0 && d > 0 && !s.empty() && s != "_")
      melody.lyrics.push_back({t, std::string(s)});
    if (d <= 0) continue;
    if (element.is_note != 0) {
      NoteEvent event;
      event.start = t;
      event.length = d;
      event.key = static_cast<std::uint8_t>(midi_key(element.vyska));
      event.velocity = velocity[i];
      event.element = static_cast<std::uint32_t>(i);
      melody.notes.push_back(event);
    }
    t += d;
    if (t > kMaxLength) throw SoundError("Skladba je příliš dlouhá, nelze ji zahrát");
  }
  melody.length = t;
  // Whatever is never played starts where the next element does.
  std::int64_t next = t;
  for (std::size_t i = melody.element_starts.size(); i-- > 0;) {
    if (melody.element_starts[i] == kNotYet)
      melody.element_starts[i] = next;
    else
      next = melody.element_starts[i];
  }
  return melody;
}

std::int64_t Tempo::frames(std::int64_t eighths, int rate) const {
  return eighths * 30 * rate / bpm;
}

std::int64_t Tempo::eighths_at(std::int64_t frames, int rate) const {
  return frames * bpm / (std::int64_t{30} * rate);
}

}  // namespace ruvy
