#include "sound/midi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace ruvy {

namespace {

constexpr std::int64_t kTicksPerEighth = kTicksPerQuarter / 2;
constexpr std::int64_t kMaxDelta = 0x0FFF'FFFF;  // four bytes of variable-length quantity

// The file's bytes, written into room made once for the longest the file can be.
class Bytes {
 public:
  explicit Bytes(std::size_t bound) : out_(bound, '\0'), p_(out_.data()) {}

  void byte(unsigned value) { *p_++ = static_cast<char>(value); }
  void be(std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) byte((value >> (8 * i)) & 0xFF);
  }
  void vlq(std::uint32_t value) {
    char buffer[4];
    int n = 0;
    buffer[n++] = static_cast<char>(value & 0x7F);
    while ((value >>= 7) != 0) buffer[n++] = static_cast<char>(0x80 | (value & 0x7F));
    while (n > 0) *p_++ = buffer[--n];
  }
  void text(std::string_view bytes) {
    std::memcpy(p_, bytes.data(), bytes.size());
    p_ += bytes.size();
  }
  std::size_t size() const { return static_cast<std::size_t>(p_ - out_.data()); }
  // Writes over bytes already written.
  void be_at(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
  }
  std::string take() {
    out_.resize(size());
    return std::move(out_);
  }

 private:
  std::string out_;
  char* p_;
};

// Time signature: the lower number as a power of two, MIDI clocks (24 a quarter) per beat
// (a dotted quarter in a compound meter), 8 thirty-seconds per quarter.
void put_time_signature(Bytes& out, int beats, int unit) {
  const int power = unit == 2 ? 1 : unit == 8 ? 3 : 2;
  const int clocks = is_compound(beats, unit) ? 36 : 96 / unit;
  out.text("\xFF\x58\x04");
  out.byte(static_cast<unsigned>(beats) & 0xFF);
  out.byte(static_cast<unsigned>(power));
  out.byte(static_cast<unsigned>(clocks));
  out.byte(0x08);
}

struct Message {
  std::int64_t tick;
  int order;  // at one tick: the signature, then note-offs before note-ons (keys sound anew)
  std::uint8_t status, data1, data2;
};

}  // namespace

std::string midi_file(const Melody& melody, Tempo tempo, int program) {
  if (!kProgramRange.contains(program))
    throw SoundError("Nástroj musí být číslo " + from_to_text(kProgramRange));

  const bool signed_bars = melody.takt >= 1 && melody.takt <= 255;
  const std::int64_t bar =
      melody.jednotka > 0 ? std::int64_t{melody.takt} * 8 / melody.jednotka : 0;
  const bool upbeat =
      signed_bars && melody.predtakt > 0 && melody.predtakt < bar && melody.predtakt <= 255;

  std::vector<Message> messages;
  messages.reserve(2 * melody.notes.size());
  for (const NoteEvent& n : melody.notes) {
    messages.push_back({n.start * kTicksPerEighth, 1, 0x90, n.key, n.velocity});
    messages.push_back({n.end() * kTicksPerEighth, 0, 0x80, n.key, 0x40});
  }
  // The accompaniment on a channel of its own.
  constexpr std::uint8_t kChordOn = 0x90 | kAccompanimentChannel;
  constexpr std::uint8_t kChordOff = 0x80 | kAccompanimentChannel;
  for (const NoteEvent& n : melody.accompaniment) {
    messages.push_back({n.start * kTicksPerEighth, 1, kChordOn, n.key, n.velocity});
    messages.push_back({n.end() * kTicksPerEighth, 0, kChordOff, n.key, 0x40});
  }
  // The bar's own signature where the upbeat ends.
  constexpr std::uint8_t kSignature = 0xFF;
  if (upbeat) messages.push_back({melody.predtakt * kTicksPerEighth, -1, kSignature, 0, 0});
  const auto before = [](const Message& a, const Message& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  };
  // One melody's notes follow each other, so they usually come in order already.
  if (!std::is_sorted(messages.begin(), messages.end(), before))
    std::stable_sort(messages.begin(), messages.end(), before);

  // The longest each part can be: a message is at most four bytes of time and three of its
  // own, a signature seven.
  std::size_t bound = 96 + melody.title.size() + 11 * messages.size();
  for (const Melody::Lyric& l : melody.lyrics) bound += 10 + l.text.size();
  Bytes file(bound);
  file.text("MThd");
  file.be(6, 4);
  file.be(0, 2);  // format 0: one track
  file.be(1, 2);
  file.be(kTicksPerQuarter, 2);
  file.text("MTrk");
  const std::size_t length_at = file.size();
  file.be(0, 4);        // the track's length, once it is known
  Bytes& track = file;  // the track's events follow in the same bytes
  // Tempo.
  track.vlq(0);
  track.text("\xFF\x51\x03");
  track.be(static_cast<std::uint32_t>(tempo.micros_per_quarter()), 3);
  // Time signature; an upbeat is a bar of its own length first, then the bar's own signature
  // where the upbeat ends, as notation programs write it.
  if (upbeat) {
    track.vlq(0);
    put_time_signature(track, melody.predtakt, 8);
  } else if (signed_bars) {
    track.vlq(0);
    put_time_signature(track, melody.takt, melody.jednotka);
  }
  // Key signature: sharps positive, flats negative, major.
  if (melody.tonina != 0) {
    track.vlq(0);
    track.text("\xFF\x59\x02");
    track.byte(static_cast<unsigned>(melody.tonina) & 0xFF);
    track.byte(0);
  }
  // The title as the track's name.
  if (!melody.title.empty()) {
    track.vlq(0);
    track.text("\xFF\x03");
    track.vlq(static_cast<std::uint32_t>(melody.title.size()));
    track.text(melody.title);
  }
  // Program.
  track.vlq(0);
  track.byte(0xC0);
  track.byte(static_cast<unsigned>(program - 1));
  if (!melody.accompaniment.empty()) {
    track.vlq(0);
    track.byte(0xC0 | kAccompanimentChannel);
    track.byte(kAccompanimentProgram - 1);
  }

  std::int64_t now = 0;
  // Each syllable just before the note it is sung on.
  std::size_t lyric = 0;
  const auto lyrics_until = [&](std::int64_t tick, bool all) {
    for (; lyric < melody.lyrics.size(); ++lyric) {
      const Melody::Lyric& l = melody.lyrics[lyric];
      const std::int64_t at = l.start * kTicksPerEighth;
      if (!all && at > tick) break;
      if (at - now > kMaxDelta)
        throw SoundError("Skladba má příliš dlouhou notu nebo pomlku pro MIDI");
      track.vlq(static_cast<std::uint32_t>(at - now));
      track.text("\xFF\x05");
      track.vlq(static_cast<std::uint32_t>(l.text.size()));
      track.text(l.text);
      now = at;
    }
  };
  for (const Message& m : messages) {
    if (m.status == 0x90) lyrics_until(m.tick, false);  // the melody's notes only
    const std::int64_t delta = m.tick - now;
    if (delta > kMaxDelta) throw SoundError("Skladba má příliš dlouhou notu nebo pomlku pro MIDI");
    track.vlq(static_cast<std::uint32_t>(delta));
    now = m.tick;
    if (m.status == kSignature) {
      put_time_signature(track, melody.takt, melody.jednotka);
      continue;
    }
    track.byte(m.status);
    track.byte(m.data1);
    track.byte(m.data2);
    now = m.tick;
  }
  lyrics_until(0, true);
  // Trailing rests last until the end of track.
  const std::int64_t last = std::max(now, melody.length * kTicksPerEighth);
  if (last - now > kMaxDelta)
    throw SoundError("Skladba má příliš dlouhou notu nebo pomlku pro MIDI");
  track.vlq(static_cast<std::uint32_t>(last - now));
  track.text(std::string_view("\xFF\x2F\x00", 3));
  file.be_at(length_at, static_cast<std::uint32_t>(file.size() - length_at - 4));
  return file.take();
}

}  // namespace ruvy
