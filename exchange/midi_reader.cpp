#include "exchange/midi_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "exchange/messages.h"
#include "score/edit.h"
#include "score/pitch.h"
#include "score/reasons.h"
#include "score/spelling.h"

namespace ruvy::exchange {

namespace {

// Every length the file gives is checked against what is left of it: a truncated or hostile
// file fails here, never reads past its end.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}

  bool failed() const { return failed_; }
  bool empty() const { return at_ >= data_.size(); }
  std::size_t left() const { return data_.size() - at_; }

  std::uint8_t byte() {
    if (at_ >= data_.size()) {
      failed_ = true;
      return 0;
    }
    return static_cast<std::uint8_t>(data_[at_++]);
  }
  std::uint8_t peek() const {
    return at_ < data_.size() ? static_cast<std::uint8_t>(data_[at_]) : 0;
  }
  std::uint32_t big_endian(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | byte();
    return v;
  }
  // A variable-length quantity: at most four bytes, as the format allows.
  std::uint32_t vlq() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = byte();
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return v;
    }
    failed_ = true;
    return 0;
  }
  std::string_view take(std::size_t n) {
    if (n > left()) {
      failed_ = true;
      at_ = data_.size();
      return {};
    }
    const std::string_view s = data_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

constexpr int kDrums = 9;  // channel 10, counted from 0

struct RawNote {
  std::int64_t on = 0, off = 0;
  int key = 0;
};

struct Timed {
  std::int64_t tick = 0;
  std::string_view data;  // the meta event's bytes
};

struct Track {
  std::vector<RawNote> notes;  // of its melody channel, by start
  int channel = -1;
  bool other_channels = false, drums = false;
  std::vector<Timed> lyrics;
  std::string_view name;
  std::int64_t end = 0;  // the tick of its end
};

struct File {
  int format = 0;
  int division = 0;  // ticks per quarter
  std::vector<Track> tracks;
  std::vector<Timed> times, keys, tempos;  // from every track, by tick
  std::optional<std::string> error;        // why it is no MIDI file we read
};

// One track's events. Running status is kept across meta and sysex events, as players do.
bool read_track(std::string_view chunk, Track& track, File& file) {
  Bytes in(chunk);
  std::int64_t tick = 0;
  std::uint8_t running = 0;
  std::array<std::int64_t, 128> open;  // the start of the sounding key, or -1
  open.fill(-1);
  const auto close = [&](int key, std::int64_t at) {
    if (open[key] < 0) return;
    track.notes.push_back({open[key], at, key});
    open[key] = -1;
  };
  while (!in.empty()) {
    tick += in.vlq();
    std::uint8_t status = in.peek();
    if (status & 0x80) {
      in.byte();
    } else if (running != 0) {
      status = running;
    } else {
      return false;
    }
    if (in.failed()) return false;
    if (status == 0xFF) {
      const std::uint8_t type = in.byte();
      const std::string_view data = in.take(in.vlq());
      if (in.failed()) return false;
      if (type == 0x2F) break;
      if (type == 0x03 && track.name.empty()) track.name = data;
      if (type == 0x05) track.lyrics.push_back({tick, data});
      if (type == 0x51 && data.size() == 3) file.tempos.push_back({tick, data});
      if (type == 0x58 && data.size() >= 2) file.times.push_back({tick, data});
      if (type == 0x59 && data.size() == 2) file.keys.push_back({tick, data});
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      in.take(in.vlq());
      if (in.failed()) return false;
      continue;
    }
    if (status >= 0xF0) return false;  // real-time and common messages have no place in a file
    running = status;
    const int kind = status >> 4, channel = status & 0x0F;
    const std::uint8_t d1 = in.byte();
    const std::uint8_t d2 = kind == 0xC || kind == 0xD ? 0 : in.byte();
    if (in.failed() || (d1 | d2) & 0x80) return false;
    const bool on = kind == 0x9 && d2 > 0;
    const bool off = kind == 0x8 || (kind == 0x9 && d2 == 0);
    if (!on && !off) continue;
    if (channel == kDrums) {
      track.drums = true;
      continue;
    }
    if (track.channel < 0 && on) track.channel = channel;
    if (channel != track.channel) {
      track.other_channels = true;
      continue;
    }
    close(d1, tick);  // a key struck again ends where it is struck
    if (on) open[d1] = tick;
  }
  track.end = tick;
  for (int key = 0; key < 128; ++key) close(key, tick);
  std::stable_sort(track.notes.begin(), track.notes.end(),
                   [](const RawNote& a, const RawNote& b) { return a.on < b.on; });
  return true;
}

File read_file_structure(std::string_view bytes) {
  File file;
  Bytes in(bytes);
  if (!is_midi_header(bytes)) {
    file.error = msg::kNoMidiHeader;
    return file;
  }
  in.take(4);
  const std::uint32_t header_length = in.big_endian(4);
  if (header_length < 6) {
    file.error = msg::kMidiTruncated;
    return file;
  }
  std::string_view header = in.take(header_length);
  if (in.failed()) {
    file.error = msg::kMidiTruncated;
    return file;
  }
  Bytes h(header);
  file.format = static_cast<int>(h.big_endian(2));
  h.big_endian(2);  // the track count: the chunks themselves are counted
  const std::uint32_t division = h.big_endian(2);
  if (file.format == 2) {
    file.error = msg::kMidiFormat2;
    return file;
  }
  if (division & 0x8000) {
    file.error = msg::kMidiSmpte;
    return file;
  }
  if (division == 0) {
    file.error = msg::kMidiTruncated;
    return file;
  }
  file.division = static_cast<int>(division);
  while (!in.empty()) {
    const std::string_view type = in.take(4);
    const std::uint32_t length = in.big_endian(4);
    const std::string_view chunk = in.take(length);
    if (in.failed()) {
      file.error = msg::kMidiTruncated;
      return file;
    }
    if (type != "MTrk") continue;  // chunks of other kinds are for other programs
    Track& track = file.tracks.emplace_back();
    if (!read_track(chunk, track, file)) {
      file.error = msg::kMidiBadEvent + std::to_string(file.tracks.size());
      return file;
    }
  }
  const auto by_tick = [](const Timed& a, const Timed& b) { return a.tick < b.tick; };
  for (auto* list : {&file.times, &file.keys, &file.tempos})
    std::stable_sort(list->begin(), list->end(), by_tick);
  return file;
}

// A time a person might type into a sequencer: ticks to eighths, exactly.
struct Snapped {
  std::int64_t eighths = 0;
  std::int64_t off = 0;  // in half ticks, so that an odd resolution stays exact
};

enum class LeftOut : std::size_t {
  tracks,
  channels,
  drums,
  tempo,
  tempo_changes,
  key,
  time_changes,
  count
};
constexpr std::array<const char*, static_cast<std::size_t>(LeftOut::count)> kLeftOutNames = {
    "další stopy", "další kanály", "bicí", "tempo", "změny tempa", "předznamenání", "změny taktu",
};

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c < 0x80) {
      n = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + n >= s.size() && n > 0) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

// Valid UTF-8 as it is; anything else read as Latin-1, which older files use.
std::string utf8_text(std::string_view raw) {
  if (valid_utf8(raw)) return std::string(raw);
  std::string out;
  for (const char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A text for the score: without control characters, the karaoke marks of a new line ("/" and
// "\" in front) or the spaces around it.
std::string clean_text(std::string_view raw) {
  std::string text;
  const std::string utf8 = utf8_text(raw);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    // U+FFFE and U+FFFF are no characters XML may hold.
    if (utf8.compare(i, 3, "\xEF\xBF\xBE") == 0 || utf8.compare(i, 3, "\xEF\xBF\xBF") == 0) {
      i += 2;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) text.push_back(c);
  }
  const auto begin = text.find_first_not_of(" /\\");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

class Builder {
 public:
  Builder(const File& file, ReadResult& out) : file_(file), out_(out) {}

  void build(std::optional<int> wanted) {
    const Track* melody = choose(wanted);
    if (!melody) return;
    meter();
    if (failed()) return;
    key_and_tempo();
    if (!file_.tracks.empty() && !file_.tracks.front().name.empty())
      out_.score.nazev = clean_text(file_.tracks.front().name);
    notes(*melody);
    if (failed()) return;
    lyrics(*melody);
    Score& s = out_.score;
    recompute_bounds(s);
    std::string list;
    for (std::size_t i = 0; i < left_out_.size(); ++i) {
      if (!left_out_[i]) continue;
      if (!list.empty()) list += ", ";
      list += kLeftOutNames[i];
    }
    if (!list.empty()) out_.messages.push_back(msg::kLeftOut + list);
  }

 private:
  bool failed() const { return out_.error.has_value(); }
  void leave_out(LeftOut what) { left_out_[static_cast<std::size_t>(what)] = true; }

  void fail_file(const std::string& reason) { out_.error = msg::kNotMidi + reason; }

  // The bar an eighth lies in, counted from 1 as the score draws them.
  std::int64_t bar_of(std::int64_t eighth) const {
    const std::int64_t bar = std::max<std::int64_t>(bar_eighths(out_.score), 1);
    const std::int64_t pickup = out_.score.predtakt;
    if (pickup > 0) return eighth < pickup ? 1 : (eighth - pickup) / bar + 2;
    return std::max<std::int64_t>(eighth, 0) / bar + 1;
  }

  void refuse_at(std::int64_t eighth, std::string_view reason) {
    if (failed()) return;
    out_.error = msg::kRefusedBar + std::to_string(bar_of(eighth)) + ": " + std::string(reason);
  }

  std::string ticks_text(std::int64_t half_ticks) const {
    return number_text(static_cast<double>(half_ticks) / 2);
  }

  Snapped snap(std::int64_t tick) const {
    const std::int64_t twice = 2 * tick, div = file_.division;
    const std::int64_t eighths = (twice + div / 2) / div;
    return {eighths, std::llabs(twice - eighths * div)};
  }
  bool close_enough(const Snapped& s) const { return 4 * s.off < file_.division; }

  // The eighth of a note's start or end, or the refusal of a time too far from any.
  std::optional<std::int64_t> eighth_of(std::int64_t tick) {
    const Snapped s = snap(tick);
    if (close_enough(s)) return s.eighths;
    refuse_at(s.eighths, msg::midi_off_eighth(ticks_text(s.off), ticks_text(file_.division)));
    return std::nullopt;
  }

  const Track* choose(std::optional<int> wanted) {
    const auto& tracks = file_.tracks;
    const Track* chosen = nullptr;
    if (wanted) {
      if (*wanted < 1 || static_cast<std::size_t>(*wanted) > tracks.size()) {
        fail_file(msg::midi_no_such_track(*wanted, static_cast<int>(tracks.size())));
        return nullptr;
      }
      chosen = &tracks[static_cast<std::size_t>(*wanted - 1)];
      if (chosen->notes.empty()) {
        fail_file(msg::midi_track_without_notes(*wanted));
        return nullptr;
      }
    } else {
      for (const Track& t : tracks) {
        if (!t.notes.empty()) {
          chosen = &t;
          break;
        }
      }
      if (!chosen) {
        fail_file(msg::kMidiNoNotes);
        return nullptr;
      }
    }
    for (const Track& t : tracks) {
      // A track asked for by its number is no surprise: the others go unmentioned.
      if (!wanted && &t != chosen && !t.notes.empty()) leave_out(LeftOut::tracks);
      if (t.drums) leave_out(LeftOut::drums);
    }
    if (chosen->other_channels) leave_out(LeftOut::channels);
    return chosen;
  }

  // A signature event to the score's takt and jednotka, nothing when the score cannot hold it.
  static std::optional<TimeSignature> signature(std::string_view data) {
    const int beats = static_cast<unsigned char>(data[0]);
    const int power = static_cast<unsigned char>(data[1]);
    if (beats < 1 || power > 6) return std::nullopt;
    const int unit = 1 << power;
    if (unit == 4 || ((unit == 2 || unit == 8) && beats <= kMaxSignatureBeats))
      return TimeSignature{static_cast<std::int16_t>(beats), static_cast<std::int8_t>(unit)};
    if (beats * 4 % unit != 0) return std::nullopt;
    return TimeSignature{static_cast<std::int16_t>(beats * 4 / unit), 4};
  }

  // The first signature is the score's. A shorter one at the start that lasts exactly one bar,
  // followed by the real one, is an upbeat, as notation programs write it.
  void meter() {
    const auto& times = file_.times;
    Score& s = out_.score;
    if (times.empty()) return;
    std::size_t first = 0;
    if (times.size() >= 2 && times[0].tick == 0) {
      const auto pickup = signature(times[0].data), bar = signature(times[1].data);
      if (pickup && bar) {
        const std::int64_t pickup_eighths = std::int64_t{pickup->beats} * 8 / pickup->unit;
        const std::int64_t bar_length = std::int64_t{bar->beats} * 8 / bar->unit;
        const Snapped at = snap(times[1].tick);
        if (pickup->beats * 8 % pickup->unit == 0 && close_enough(at) &&
            at.eighths == pickup_eighths && pickup_eighths < bar_length) {
          s.predtakt = static_cast<std::int16_t>(pickup_eighths);
          first = 1;
        }
      }
    }
    const auto sig = signature(times[first].data);
    if (!sig) return refuse_at(0, msg::kTimeSignature);
    s.takt = sig->beats;
    s.jednotka = sig->unit;
    for (std::size_t i = first + 1; i < times.size(); ++i) {
      if (signature(times[i].data) != sig) leave_out(LeftOut::time_changes);
    }
  }

  void key_and_tempo() {
    const auto& keys = file_.keys;
    if (!keys.empty()) {
      const int fifths = static_cast<std::int8_t>(keys[0].data[0]);
      if (fifths >= kMinFifths && fifths <= kMaxFifths) {
        // A minor key has the signature of its relative major.
        out_.score.tonina = static_cast<std::int8_t>(fifths);
      } else {
        leave_out(LeftOut::key);
      }
      for (const Timed& k : keys)
        if (k.data[0] != keys[0].data[0]) leave_out(LeftOut::key);
    }
    const auto& tempos = file_.tempos;
    if (!tempos.empty()) {
      std::uint32_t first = 0;
      for (const char c : tempos[0].data) first = first << 8 | static_cast<unsigned char>(c);
      for (const Timed& t : tempos)
        if (t.data != tempos[0].data) leave_out(LeftOut::tempo_changes);
      const std::uint32_t bpm = first == 0 ? 0 : (60'000'000 + first / 2) / first;
      if (!kTempoRange.contains(bpm)) return leave_out(LeftOut::tempo);
      // The sound's own default is no tempo of the score's: our MIDI file of a score without
      // one reads back without one.
      if (bpm != kDefaultTempo) out_.score.tempo = static_cast<std::int16_t>(bpm);
    }
  }

  void push(Element e, std::int64_t eighths, std::int64_t at) {
    if (eighths > kMaxEighths) return refuse_at(at, msg::kTooLong);
    e.delka = static_cast<float>(eighths);
    out_.score.elements.push_back(std::move(e));
  }

  void notes(const Track& track) {
    std::int64_t now = 0;
    starts_.reserve(track.notes.size());
    for (const RawNote& n : track.notes) {
      const auto start = eighth_of(n.on);
      if (!start) return;
      const auto end = eighth_of(n.off);
      if (!end) return;
      if (*start < now) return refuse_at(*start, msg::kChord);
      if (*end <= *start) {
        return refuse_at(*start, msg::midi_too_short(ticks_text(2 * (n.off - n.on)),
                                                     ticks_text(file_.division)));
      }
      const int semitone = n.key - kLowCMidiKey;
      if (semitone < 0 || semitone > kHighestSemitone) return refuse_at(*start, msg::kRange);
      if (*start > now) push(Element(0, 0, 0), *start - now, now);
      starts_.push_back(*start);
      push(Element(0, 1, static_cast<std::int16_t>(code_of_semitone(semitone))), *end - *start,
           *start);
      if (failed()) return;
      now = *end;
    }
    // The rests after the last note, up to the track's end where it lies on an eighth.
    const Snapped end = snap(track.end);
    if (close_enough(end) && end.eighths > now) push(Element(0, 0, 0), end.eighths - now, now);
  }

  // Each syllable onto the note that starts on its eighth, else the next one.
  void lyrics(const Track& track) {
    std::size_t note = 0;
    std::vector<std::size_t> element_of;  // the element of each note
    for (std::size_t i = 0; i < out_.score.elements.size(); ++i)
      if (out_.score.elements[i].is_note) element_of.push_back(i);
    for (const Timed& l : track.lyrics) {
      const std::int64_t at = snap(l.tick).eighths;
      while (note < starts_.size() && starts_[note] < at) ++note;
      if (note == starts_.size()) break;
      const std::string text = clean_text(l.data);
      if (text.empty()) continue;
      SongText& t = out_.score.elements[element_of[note]].text;
      t.set_slabika(std::string(t.slabika()) + text);
    }
  }

  const File& file_;
  ReadResult& out_;
  std::vector<std::int64_t> starts_;  // the eighth each note starts on
  std::array<bool, static_cast<std::size_t>(LeftOut::count)> left_out_{};
};

}  // namespace

ReadResult read_midi_bytes(std::string_view bytes, std::optional<int> track) {
  ReadResult result;
  const File file = read_file_structure(bytes);
  if (file.error) {
    result.error = msg::kNotMidi + *file.error;
    return result;
  }
  Builder(file, result).build(track);
  return result;
}

std::vector<MidiTrack> midi_tracks(std::string_view bytes) {
  const File file = read_file_structure(bytes);
  std::vector<MidiTrack> tracks;
  if (file.error) return tracks;
  for (std::size_t i = 0; i < file.tracks.size(); ++i) {
    const Track& t = file.tracks[i];
    if (!t.notes.empty())
      tracks.push_back({static_cast<int>(i + 1), clean_text(t.name), t.notes.size()});
  }
  return tracks;
}

ReadResult read_midi_file(const std::string& path, std::optional<int> track) {
  if (const std::string why = unreadable_reason(path); !why.empty()) {
    ReadResult r;
    r.error = msg::kNotMidi + why;
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (!in || !(bytes << in.rdbuf())) {
    ReadResult r;
    r.error = msg::kNotMidi + std::string(msg::kCannotOpen);
    return r;
  }
  return read_midi_bytes(bytes.view(), track);
}

}  // namespace ruvy::exchange
