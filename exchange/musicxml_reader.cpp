#include "exchange/musicxml_reader.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <vector>

#include "exchange/messages.h"
#include "exchange/pitch.h"
#include "score/chord.h"
#include "score/edit.h"
#include "score/reasons.h"
#include "score/spelling.h"

namespace ruvy::exchange {

namespace {

// An exact time in eighths: MusicXML counts in divisions of a quarter that may change.
// Arithmetic that would leave 64 bits gives an invalid time (denominator 0), which stays
// invalid through further sums and is refused where it is used.
struct Time {
  std::int64_t num = 0;
  std::int64_t den = 1;

  static Time invalid() { return Time{0, 0}; }
  bool valid() const { return den != 0; }

  static Time of(std::int64_t n, std::int64_t d) {
    if (d == 1) return n == INT64_MIN ? invalid() : Time{n, 1};  // whole eighths, the usual case
    if (d == 0 || n == INT64_MIN || d == INT64_MIN) return invalid();
    if (d < 0) n = -n, d = -d;
    const std::int64_t g = std::gcd(n, d);
    return g > 1 ? Time{n / g, d / g} : Time{n, d};
  }
  // n1 * m1 / (n2 * m2), or invalid past 64 bits.
  static Time product(std::int64_t n1, std::int64_t m1, std::int64_t n2, std::int64_t m2) {
    std::int64_t n = 0, d = 0;
    if (__builtin_mul_overflow(n1, m1, &n) || __builtin_mul_overflow(n2, m2, &d)) return invalid();
    return of(n, d);
  }
  bool whole() const { return den == 1; }
  friend Time operator+(Time a, Time b) {
    if (a.den == 1 && b.den == 1) {
      std::int64_t sum = 0;
      return __builtin_add_overflow(a.num, b.num, &sum) ? invalid() : of(sum, 1);
    }
    if (!a.valid() || !b.valid()) return invalid();
    const std::int64_t g = std::gcd(a.den, b.den);
    std::int64_t left = 0, right = 0, sum = 0, den = 0;
    if (__builtin_mul_overflow(a.num, b.den / g, &left) ||
        __builtin_mul_overflow(b.num, a.den / g, &right) ||
        __builtin_add_overflow(left, right, &sum) ||
        __builtin_mul_overflow(a.den / g, b.den, &den)) {
      return invalid();
    }
    return of(sum, den);
  }
  friend Time operator-(Time a, Time b) {
    return b.num == INT64_MIN ? invalid() : a + Time{-b.num, b.den};
  }
  friend bool operator<(Time a, Time b) { return (a - b).num < 0; }
  friend bool operator==(const Time&, const Time&) = default;
};

// What the melody leaves out, in the order the message lists it.
enum class LeftOut : std::size_t {
  parts,
  voices,
  verses,
  dynamics,
  tempo,
  words,
  directions,
  harmony,
  figured_bass,
  articulations,
  ornaments,
  grace_notes,
  fermatas,
  slurs,
  technical,
  key,
  time_changes,
  transposition,
  count
};
constexpr std::array<const char*, static_cast<std::size_t>(LeftOut::count)> kLeftOutNames = {
    "další nástroje",
    "další hlasy",
    "další sloky textu",
    "dynamiku",
    "tempo",
    "slovní pokyny",
    "další pokyny",
    "akordové značky mimo tabulku akordů",
    "číslovaný bas",
    "artikulaci",
    "ozdoby",
    "přírazy",
    "fermaty",
    "legatové obloučky",
    "prstoklad a technické značky",
    "předznamenání",
    "změny taktu",
    "transpozici nástroje",
};

// Called for every element and attribute: one pass over the name finds its end and its last
// colon.
std::string_view local(const XML_Char* name) {
  const XML_Char* start = name;
  const XML_Char* p = name;
  for (; *p; ++p)
    if (*p == ':') start = p + 1;
  return std::string_view(start, static_cast<std::size_t>(p - start));
}

const XML_Char* attribute(const XML_Char** atts, std::string_view name) {
  for (; atts && *atts; atts += 2) {
    if (local(atts[0]) == name) return atts[1];
  }
  return nullptr;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::int64_t> integer(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// A decimal as MusicXML writes durations and alterations ("2", "1.0", "-0.5"), exactly as a
// fraction; nothing for anything else.
std::optional<Time> decimal(std::string_view text) {
  text = trim(text);
  const auto point = text.find('.');
  if (point == std::string_view::npos) {
    const auto v = integer(text);
    if (!v || std::llabs(*v) > (std::int64_t{1} << 40)) return std::nullopt;
    return Time{*v, 1};
  }
  std::string_view whole = text.substr(0, point), frac = text.substr(point + 1);
  if (frac.size() > 6) frac = frac.substr(0, 6);  // finer than that is noise, not music
  const bool negative = !whole.empty() && whole.front() == '-';
  if (negative || (!whole.empty() && whole.front() == '+')) whole.remove_prefix(1);
  if (whole.find_first_not_of("0123456789") != std::string_view::npos ||
      frac.find_first_not_of("0123456789") != std::string_view::npos ||
      (whole.empty() && frac.empty()) || whole.size() > 12) {
    return std::nullopt;
  }
  std::int64_t w = 0, f = 0, scale = 1;
  for (const char c : whole) w = w * 10 + (c - '0');
  for (const char c : frac) f = f * 10 + (c - '0'), scale *= 10;
  const Time t = Time::of(w * scale + f, scale);
  return negative ? Time{-t.num, t.den} : t;
}

// The longest leaf text kept: a title or a syllable, cut at a character's start.
constexpr std::size_t kMaxText = 1024;

// Control characters (a line break in a title) become spaces; blanks around are dropped.
std::string one_line(std::string_view text) {
  std::string out;
  for (const char c : trim(text)) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  return out;
}

enum class Extend { none, start, stop, carry, open };  // open: MusicXML 2's, to the next lyric

// One <lyric> of a note.
struct LyricRead {
  std::string verse;  // its number; "1" when it has none
  std::string syllabic, text;
  Extend extend = Extend::none;
};

struct NoteRead {
  bool grace = false, chord = false, rest = false, unpitched = false, tuplet = false;
  bool tie_start = false, tie_stop = false;
  std::string step, alter, octave, duration, voice;
  std::vector<LyricRead> lyrics;
};

// A syllable of the verse kept, on the element its note went into.
struct LyricEvent {
  std::size_t element = 0;
  LyricRead lyric;
};

// One <harmony>: its first chord only.
struct HarmonyRead {
  std::string root_step, root_alter, bass_step, bass_alter, kind;
  bool other = false;  // a function, degrees or a second chord: more than the table holds
  bool kind_seen = false;
};

// A step and alter ("B", "-1") as a semitone above C.
std::optional<int> semitone_of_step(std::string_view step, std::string_view alter) {
  const auto letter = step.size() == 1 ? kStepNames.find(step[0]) : std::string_view::npos;
  const std::optional<Time> a = alter.empty() ? Time{} : decimal(alter);
  if (letter == std::string_view::npos || !a || !a->whole() || std::llabs(a->num) > 2)
    return std::nullopt;
  const int semitone = natural_semitone(static_cast<int>(letter)) + static_cast<int>(a->num);
  return (semitone % 12 + 12) % 12;
}

// The chord table's written form of a harmony; nothing when the table does not hold it.
std::optional<std::string> harmony_chord(const HarmonyRead& h) {
  if (h.other || !h.kind_seen) return std::nullopt;
  const std::optional<int> root = semitone_of_step(h.root_step, h.root_alter);
  if (!root) return std::nullopt;
  Chord chord{*root, -1, std::nullopt};
  const std::string_view kind = trim(h.kind);
  const auto qualities = chord_qualities();
  for (std::size_t i = 0; i < qualities.size(); ++i)
    if (qualities[i].musicxml == kind) chord.quality = static_cast<int>(i);
  if (chord.quality < 0) return std::nullopt;
  if (!h.bass_step.empty()) {
    chord.bass = semitone_of_step(h.bass_step, h.bass_alter);
    if (!chord.bass) return std::nullopt;
  }
  return chord_text(chord);
}

// The elements the reader looks at, each name matched once when it starts; any other is `other`.
enum class Tag : std::uint8_t {
  other,
  alter,
  articulations,
  attributes,
  backup,
  barline,
  bass,
  bass_alter,
  bass_step,
  beat_type,
  beat_unit,
  beat_unit_dot,
  beats,
  chord,
  creator,
  degree,
  direction_type,
  divisions,
  duration,
  dynamics,
  ending,
  extend,
  fermata,
  fifths,
  figured_bass,
  forward,
  function,
  grace,
  harmony,
  identification,
  key,
  kind,
  lyric,
  measure,
  metronome,
  movement_title,
  notations,
  note,
  numeral,
  octave,
  ornaments,
  part,
  per_minute,
  pitch,
  repeat,
  rest,
  root,
  root_alter,
  root_step,
  score_partwise,
  score_timewise,
  senza_misura,
  slur,
  sound,
  step,
  syllabic,
  technical,
  text,
  tie,
  tied,
  time,
  time_modification,
  transpose,
  tuplet,
  unpitched,
  voice,
  wedge,
  words,
  work,
  work_title
};

struct TagName {
  std::string_view name;
  Tag tag;
  bool text;  // its end may read the text since the last start tag
  // Its start or its end may do something (beside the root and what a direction holds): the
  // reader looks no further at any other.
  bool at_start, at_end;
};

constexpr TagName kTagNames[] = {
    {"alter", Tag::alter, true, false, true},
    {"articulations", Tag::articulations, false, true, false},
    {"attributes", Tag::attributes, false, false, false},
    {"backup", Tag::backup, false, false, false},
    {"barline", Tag::barline, false, false, false},
    {"bass", Tag::bass, false, false, false},
    {"bass-alter", Tag::bass_alter, true, false, true},
    {"bass-step", Tag::bass_step, true, false, true},
    {"beat-type", Tag::beat_type, true, false, true},
    {"beat-unit", Tag::beat_unit, true, false, true},
    {"beat-unit-dot", Tag::beat_unit_dot, false, true, false},
    {"beats", Tag::beats, true, false, true},
    {"chord", Tag::chord, false, true, false},
    {"creator", Tag::creator, true, true, true},
    {"degree", Tag::degree, false, true, false},
    {"direction-type", Tag::direction_type, false, false, false},
    {"divisions", Tag::divisions, true, false, true},
    {"duration", Tag::duration, true, false, true},
    {"dynamics", Tag::dynamics, false, true, false},
    {"ending", Tag::ending, false, true, false},
    {"extend", Tag::extend, false, true, false},
    {"fermata", Tag::fermata, false, true, false},
    {"fifths", Tag::fifths, true, false, true},
    {"figured-bass", Tag::figured_bass, false, true, false},
    {"forward", Tag::forward, false, false, false},
    {"function", Tag::function, false, true, false},
    {"grace", Tag::grace, false, true, false},
    {"harmony", Tag::harmony, false, true, true},
    {"identification", Tag::identification, false, false, false},
    {"key", Tag::key, false, false, false},
    {"kind", Tag::kind, true, false, true},
    {"lyric", Tag::lyric, false, true, false},
    {"measure", Tag::measure, false, true, true},
    {"metronome", Tag::metronome, false, true, true},
    {"movement-title", Tag::movement_title, true, false, true},
    {"notations", Tag::notations, false, false, false},
    {"note", Tag::note, false, true, true},
    {"numeral", Tag::numeral, false, true, false},
    {"octave", Tag::octave, true, false, true},
    {"ornaments", Tag::ornaments, false, true, false},
    {"part", Tag::part, false, true, true},
    {"per-minute", Tag::per_minute, true, false, true},
    {"pitch", Tag::pitch, false, false, false},
    {"repeat", Tag::repeat, false, true, false},
    {"rest", Tag::rest, false, true, false},
    {"root", Tag::root, false, true, false},
    {"root-alter", Tag::root_alter, true, false, true},
    {"root-step", Tag::root_step, true, false, true},
    {"score-partwise", Tag::score_partwise, false, false, false},
    {"score-timewise", Tag::score_timewise, false, false, false},
    {"senza-misura", Tag::senza_misura, false, true, false},
    {"slur", Tag::slur, false, true, false},
    {"sound", Tag::sound, false, true, false},
    {"step", Tag::step, true, false, true},
    {"syllabic", Tag::syllabic, true, false, true},
    {"technical", Tag::technical, false, true, false},
    {"text", Tag::text, true, false, true},
    {"tie", Tag::tie, false, true, false},
    {"tied", Tag::tied, false, true, false},
    {"time", Tag::time, false, false, true},
    {"time-modification", Tag::time_modification, false, true, false},
    {"transpose", Tag::transpose, false, true, false},
    {"tuplet", Tag::tuplet, false, true, false},
    {"unpitched", Tag::unpitched, false, true, false},
    {"voice", Tag::voice, true, false, true},
    {"wedge", Tag::wedge, false, true, false},
    {"words", Tag::words, false, true, false},
    {"work", Tag::work, false, false, false},
    {"work-title", Tag::work_title, true, false, true},
};

// FNV-1a.
constexpr std::uint32_t kNameHashSeed = 2166136261u;
constexpr std::uint32_t name_hash_step(std::uint32_t h, char c) {
  return (h ^ static_cast<unsigned char>(c)) * 16777619u;
}
constexpr std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = kNameHashSeed;
  for (const char c : name) h = name_hash_step(h, c);
  return h;
}

// The names by their hash, open addressing: a name is found in a probe or two.
constexpr std::size_t kTagSlots = 256;
constexpr std::array<std::int8_t, kTagSlots> kTagSlotsOf = [] {
  std::array<std::int8_t, kTagSlots> slots{};
  for (auto& slot : slots) slot = -1;
  for (std::size_t i = 0; i < std::size(kTagNames); ++i) {
    std::size_t at = name_hash(kTagNames[i].name) % kTagSlots;
    while (slots[at] >= 0) at = (at + 1) % kTagSlots;
    slots[at] = static_cast<std::int8_t>(i);
  }
  return slots;
}();

// `hash`: name_hash(name).
const TagName* tag_name(std::string_view name, std::uint32_t hash) {
  for (std::size_t at = hash % kTagSlots;; at = (at + 1) % kTagSlots) {
    const int i = kTagSlotsOf[at];
    if (i < 0) return nullptr;
    if (kTagNames[i].name == name) return &kTagNames[i];
  }
}

class Reader {
 public:
  explicit Reader(ReadResult& out) : out_(out) {}

  // The parser whose text handler the reader turns on and off.
  void attach(XML_Parser parser, XML_CharacterDataHandler on_text) {
    parser_ = parser;
    on_text_ = on_text;
  }

  // `hash`: name_hash(local_name).
  void start(std::string_view local_name, std::uint32_t hash, const XML_Char** atts) {
    const TagName* known = tag_name(local_name, hash);
    const Tag name = known ? known->tag : Tag::other;
    const std::size_t depth = stack_.size();
    stack_.push_back(name);
    text_.clear();
    if (known && known->text && text_users_open_++ == 0) gate_text(true);
    if (failed()) return;
    if (depth > 0 && !(known && known->at_start) && stack_[depth - 1] != Tag::direction_type)
      return;
    if (depth == 0) {
      if (name == Tag::score_timewise) {
        timewise_ = true;
      } else if (name != Tag::score_partwise) {
        fail_document(msg::kNoScoreRoot);
      }
      return;
    }
    if (depth == 2 && name == Tag::creator && under(1, Tag::identification)) {
      const XML_Char* type = attribute(atts, "type");
      composer_open_ = type && std::string_view(type) == "composer" && composer_.empty();
      return;
    }
    // The music of one part in one measure: <part><measure> or, timewise, <measure><part>.
    const Tag outer = timewise_ ? Tag::measure : Tag::part;
    const Tag inner = timewise_ ? Tag::part : Tag::measure;
    if (depth == 1 && name == outer) {
      if (!timewise_) enter_part(attribute(atts, "id"));
      if (timewise_) measure_from(atts);
      return;
    }
    if (depth == 2 && name == inner && under(1, outer)) {
      if (timewise_) {
        enter_part(attribute(atts, "id"));
      } else {
        measure_from(atts);
      }
      if (in_first_part_) begin_measure();
      return;
    }
    if (!in_first_part_ || depth < 3) return;
    const Tag parent = stack_[depth - 1];
    if (name == Tag::note && depth == 3) {
      note_ = NoteRead{};
    } else if (parent == Tag::note) {
      if (name == Tag::grace) note_.grace = true;
      if (name == Tag::chord) note_.chord = true;
      if (name == Tag::rest) note_.rest = true;
      if (name == Tag::unpitched) note_.unpitched = true;
      if (name == Tag::time_modification) note_.tuplet = true;
      if (name == Tag::tie) tie(attribute(atts, "type"));
      if (name == Tag::lyric) {
        const XML_Char* number = attribute(atts, "number");
        note_.lyrics.push_back({number && *number ? number : "1", {}, {}, Extend::none});
      }
    } else if (parent == Tag::lyric && name == Tag::extend && !note_.lyrics.empty()) {
      const XML_Char* type = attribute(atts, "type");
      const std::string_view t = type ? type : "";
      note_.lyrics.back().extend = t == "start"      ? Extend::start
                                   : t == "stop"     ? Extend::stop
                                   : t == "continue" ? Extend::carry
                                                     : Extend::open;
    } else if (parent == Tag::notations) {
      if (name == Tag::tied) tie(attribute(atts, "type"));
      if (name == Tag::tuplet) note_.tuplet = true;
      if (name == Tag::slur) leave_out(LeftOut::slurs);
      if (name == Tag::articulations) leave_out(LeftOut::articulations);
      if (name == Tag::ornaments) leave_out(LeftOut::ornaments);
      if (name == Tag::fermata) leave_out(LeftOut::fermatas);
      if (name == Tag::technical) leave_out(LeftOut::technical);
      if (name == Tag::dynamics) leave_out(LeftOut::dynamics);
    } else if (parent == Tag::direction_type) {
      if (name == Tag::dynamics || name == Tag::wedge) {
        leave_out(LeftOut::dynamics);
      } else if (name == Tag::metronome) {
        metronome_ = Metronome{};
      } else if (name == Tag::words) {
        leave_out(LeftOut::words);
      } else {
        leave_out(LeftOut::directions);
      }
    } else if (name == Tag::sound && attribute(atts, "tempo")) {
      const std::optional<Time> bpm = decimal(attribute(atts, "tempo"));
      take_tempo(bpm ? static_cast<double>(bpm->num) / static_cast<double>(bpm->den) : -1);
    } else if (parent == Tag::metronome && name == Tag::beat_unit_dot) {
      ++metronome_.dots;
    } else if (depth == 3 && name == Tag::harmony) {
      harmony_ = HarmonyRead{};
    } else if (depth == 3 && name == Tag::figured_bass) {
      leave_out(LeftOut::figured_bass);
    } else if (depth >= 4 && under(3, Tag::harmony)) {
      if (name == Tag::function || name == Tag::numeral || name == Tag::degree ||
          (name == Tag::root && harmony_.kind_seen)) {
        harmony_.other = true;
      }
    } else if (parent == Tag::barline && name == Tag::repeat) {
      const XML_Char* direction = attribute(atts, "direction");
      const XML_Char* times = attribute(atts, "times");
      if (times && integer(times) != 2) return refuse(msg::kRepeatTimes);
      if (direction && std::string_view(direction) == "forward") bar_.forward = true;
      if (direction && std::string_view(direction) == "backward") bar_.backward = true;
    } else if (parent == Tag::barline && name == Tag::ending) {
      ending(attribute(atts, "number"), attribute(atts, "type"));
    } else if (parent == Tag::attributes && name == Tag::transpose) {
      leave_out(LeftOut::transposition);
    } else if (parent == Tag::time) {
      if (name == Tag::senza_misura) time_.senza_misura = true;
    }
  }

  void end() {
    const std::size_t depth = stack_.size() - 1;
    const Tag name = stack_.back();
    stack_.pop_back();
    if (is_text_user(name) && --text_users_open_ == 0) gate_text(false);
    if (failed() || !ends_matter(name)) return;
    if (depth == 1 && name == Tag::movement_title && movement_title_.empty()) {
      movement_title_ = one_line(text_);
    }
    if (depth < 2) return;
    const std::string_view text = text_;
    const Tag parent = stack_[depth - 1];
    if (depth == 2 && name == Tag::work_title && parent == Tag::work && work_title_.empty()) {
      work_title_ = one_line(text);
      return;
    }
    if (depth == 2 && name == Tag::creator && composer_open_) {
      composer_ = one_line(text);
      composer_open_ = false;
      return;
    }

    if (depth == 2 && name == (timewise_ ? Tag::part : Tag::measure)) {
      if (in_first_part_) end_measure();
      if (timewise_) in_first_part_ = false;
    } else if (!in_first_part_) {
      // other parts are skipped whole
    } else if (depth == 3 && name == Tag::note) {
      end_note();
    } else if (parent == Tag::note) {
      if (name == Tag::duration) note_.duration = text;
      if (name == Tag::voice) note_.voice = trim(text);
    } else if (parent == Tag::lyric && !note_.lyrics.empty() && under(3, Tag::note)) {
      LyricRead& lyric = note_.lyrics.back();
      if (name == Tag::syllabic) lyric.syllabic = trim(text);
      // Syllables elided onto one note are joined by an undertie.
      if (name == Tag::text) {
        if (!lyric.text.empty()) lyric.text += "\u203F";
        lyric.text += one_line(text);
      }
    } else if (depth == 3 && name == Tag::harmony) {
      end_harmony();
    } else if (under(3, Tag::harmony)) {
      if (parent == Tag::root && name == Tag::root_step) harmony_.root_step = trim(text);
      if (parent == Tag::root && name == Tag::root_alter) harmony_.root_alter = trim(text);
      if (parent == Tag::bass && name == Tag::bass_step) harmony_.bass_step = trim(text);
      if (parent == Tag::bass && name == Tag::bass_alter) harmony_.bass_alter = trim(text);
      if (name == Tag::kind) {
        harmony_.kind = text;
        harmony_.kind_seen = true;
      }
    } else if (parent == Tag::pitch) {
      if (name == Tag::step) note_.step = trim(text);
      if (name == Tag::alter) note_.alter = trim(text);
      if (name == Tag::octave) note_.octave = trim(text);
    } else if ((parent == Tag::backup || parent == Tag::forward) && name == Tag::duration) {
      const std::optional<Time> d = eighths(text);
      if (!d) return refuse(msg::kDuration);
      pos_ = parent == Tag::backup ? pos_ - *d : pos_ + *d;
      if (!pos_.valid()) return refuse(msg::kDuration);
      if (longest_ < pos_) longest_ = pos_;
    } else if (parent == Tag::attributes && name == Tag::divisions) {
      const std::optional<Time> d = decimal(text);
      if (!d || d->num <= 0) return refuse(msg::kDuration);
      divisions_ = *d;
    } else if (parent == Tag::key && name == Tag::fifths) {
      // The first key is the score's (a minor key as its relative major); a change is left out.
      const auto fifths = integer(text);
      const bool usable = fifths && *fifths >= kMinFifths && *fifths <= kMaxFifths;
      if (!key_seen_ && usable) {
        tonina_ = static_cast<std::int8_t>(*fifths);
      } else if (!usable || *fifths != tonina_) {
        leave_out(LeftOut::key);
      }
      key_seen_ = true;
    } else if (parent == Tag::time && name == Tag::beats) {
      time_.beats.emplace_back(text);
    } else if (parent == Tag::time && name == Tag::beat_type) {
      time_.beat_types.emplace_back(text);
    } else if (parent == Tag::attributes && name == Tag::time) {
      end_time();
    } else if (parent == Tag::metronome && name == Tag::beat_unit) {
      metronome_.unit = trim(text);
    } else if (parent == Tag::metronome && name == Tag::per_minute) {
      metronome_.per_minute = decimal(text);
    } else if (parent == Tag::direction_type && name == Tag::metronome) {
      end_metronome();
    }
  }

  void text(std::string_view s) {
    // Only leaf texts matter, and those are short: a huge text is not music.
    if (text_.size() >= kMaxText) return;
    text_.append(s.substr(0, kMaxText - text_.size()));
    if (text_.size() == kMaxText) {
      // Cut at the start of a character, not inside one.
      std::size_t end = text_.size();
      while (end > 0 && (static_cast<unsigned char>(text_[end - 1]) & 0xC0) == 0x80) --end;
      if (end > 0 && static_cast<unsigned char>(text_[end - 1]) >= 0xC0) --end;
      if (end + 4 > text_.size()) text_.resize(end);
    }
  }

  // After the whole document: the melody, or why there is none.
  void finish() {
    if (failed()) return;
    if (!seen_root_part_ || out_.score.elements.empty()) return fail_document(msg::kNoNotes);
    Score& s = out_.score;
    s.takt = takt_;
    s.jednotka = jednotka_;
    s.tonina = tonina_;
    s.tempo = tempo_;
    s.nazev = !work_title_.empty() ? work_title_ : movement_title_;
    s.autor = composer_;
    recompute_bounds(s);
    lay_lyrics();
    std::string list;
    for (std::size_t i = 0; i < left_out_.size(); ++i) {
      if (!left_out_[i]) continue;
      if (!list.empty()) list += ", ";
      list += kLeftOutNames[i];
    }
    if (!list.empty()) out_.messages.push_back(msg::kLeftOut + list);
  }

  bool failed() const { return out_.error.has_value(); }

  void fail_document(std::string_view reason) {
    if (!failed()) out_.error = std::string(msg::kNotMusicXml) + std::string(reason);
  }

 private:
  bool under(std::size_t depth, Tag name) const {
    return stack_.size() > depth && stack_[depth] == name;
  }

  static bool is_text_user(Tag tag) {
    static constexpr auto kTextUsers = [] {
      std::array<bool, 256> users{};
      for (const TagName& t : kTagNames) users[static_cast<std::size_t>(t.tag)] = t.text;
      return users;
    }();
    return kTextUsers[static_cast<std::size_t>(tag)];
  }

  static bool ends_matter(Tag tag) {
    static constexpr auto kEnds = [] {
      std::array<bool, 256> ends{};
      for (const TagName& t : kTagNames) ends[static_cast<std::size_t>(t.tag)] = t.at_end;
      return ends;
    }();
    return kEnds[static_cast<std::size_t>(tag)];
  }

  // Text is kept only while an element whose end may read it is open: any other text is
  // cleared by the next start tag before such an end comes. The parser then does not hand it
  // over at all.
  void gate_text(bool on) {
    if (parser_) XML_SetCharacterDataHandler(parser_, on ? on_text_ : nullptr);
  }

  void enter_part(const XML_Char* id) {
    const std::string part = id ? id : "";
    if (!seen_root_part_) {
      seen_root_part_ = true;
      first_part_ = part;
    }
    in_first_part_ = part == first_part_;
    if (!in_first_part_) leave_out(LeftOut::parts);
  }

  void measure_from(const XML_Char** atts) {
    const XML_Char* number = attribute(atts, "number");
    const XML_Char* implicit = attribute(atts, "implicit");
    measure_number_ = number ? number : "";
    measure_implicit_ = implicit && std::string_view(implicit) == "yes";
  }

  void begin_measure() {
    pos_ = Time{};
    longest_ = Time{};
    voice_end_ = Time{};
    bar_ = BarRepeats{};
    bar_first_element_ = out_.score.elements.size();
  }

  void end_measure() {
    if (failed()) return;
    if (voice_end_ < longest_) add_rest(longest_ - voice_end_);
    if (measures_ == 0 && measure_implicit_ && !failed()) pickup(longest_);
    if (!failed()) repeats_of_measure();
    ++measures_;
  }

  // An ending's number and what its barline does: 1 or 2 only.
  void ending(const XML_Char* number, const XML_Char* type) {
    const std::string_view t = type ? type : "";
    const auto n = number ? integer(number) : std::nullopt;
    if (!n || (*n != 1 && *n != 2)) return refuse(msg::kThirdEnding);
    if (t == "start") bar_.ending_start = static_cast<std::uint8_t>(*n);
    if (t == "stop" || t == "discontinue") bar_.ending_stop = static_cast<std::uint8_t>(*n);
  }

  // The measure's repeats onto its elements: a forward repeat on its first, a backward one on its
  // last, an ending's number on every element from its start to its stop. What a score cannot
  // hold is refused: a repeat inside another, an ending no repeat ends.
  void repeats_of_measure() {
    auto& elements = out_.score.elements;
    const bool any = bar_first_element_ < elements.size();
    if (bar_.forward) {
      if (repeat_open_) return refuse(msg::kNestedRepeat);
      repeat_open_ = true;
      after_first_ending_ = false;
      if (any) elements[bar_first_element_].repetice |= kRepeatStart;
    }
    if (bar_.ending_start != 0) {
      if (volta_ != 0) return refuse(msg::kNestedRepeat);
      if (bar_.ending_start == 2 && !after_first_ending_) return refuse(msg::kEndingWithoutRepeat);
      volta_ = bar_.ending_start;
    }
    if (volta_ != 0)
      for (std::size_t i = bar_first_element_; i < elements.size(); ++i) elements[i].volta = volta_;
    if (bar_.backward) {
      if (volta_ == 2) return refuse(msg::kRepeatTimes);  // the second ending repeated again
      if (!elements.empty()) elements.back().repetice |= kRepeatEnd;
      repeat_open_ = false;
    }
    if (bar_.ending_stop != 0) {
      if (bar_.ending_stop != volta_) return refuse(msg::kEndingWithoutRepeat);
      // The first ending is the one the repeat goes back from.
      if (volta_ == 1 && !bar_.backward) return refuse(msg::kEndingWithoutRepeat);
      if (volta_ == 1) after_first_ending_ = true;
      volta_ = 0;
    }
  }

  // A first bar marked implicit and shorter than the bar length is an upbeat: a rest in front keeps
  // the bar lines where the music has them.
  void pickup(Time length) {
    const Time bar{std::int64_t{takt_} * 8 / jednotka_, 1};
    if (length.num <= 0 || !(length < bar)) return;
    if (!length.whole()) return;
    out_.score.predtakt = static_cast<std::int16_t>(length.num);
  }

  void tie(const XML_Char* type) {
    if (!type) return;
    const std::string_view t(type);
    if (t == "start") note_.tie_start = true;
    if (t == "stop") note_.tie_stop = true;
    if (t == "continue") note_.tie_start = note_.tie_stop = true;
  }

  std::optional<Time> eighths(std::string_view divisions_text) const {
    const std::optional<Time> d = decimal(divisions_text);
    if (!d || d->num < 0) return std::nullopt;
    // eighths = duration * 2 / divisions
    const Time t = Time::product(d->num, 2 * divisions_.den, d->den, divisions_.num);
    if (!t.valid()) return std::nullopt;
    return t;
  }

  void end_note() {
    const NoteRead& n = note_;
    std::string voice = n.voice.empty() ? "1" : n.voice;
    if (!voice_) voice_ = voice;
    if (voice != *voice_) {
      leave_out(LeftOut::voices);
      if (!n.grace && !n.chord) {
        const std::optional<Time> d = eighths(n.duration);
        if (d) pos_ = pos_ + *d;
        if (!pos_.valid()) return refuse(msg::kDuration);
        if (longest_ < pos_) longest_ = pos_;
      }
      return;
    }
    // A grace note takes no time of the bar: the melody stands without it.
    if (n.grace) return leave_out(LeftOut::grace_notes);
    if (n.chord) return refuse(msg::kChord);
    if (n.tuplet) return refuse(msg::kTuplet);
    if (n.unpitched) return refuse(msg::kUnpitched);
    const std::optional<Time> d = eighths(n.duration);
    if (!d || !d->whole()) return refuse(msg::kDuration);
    if (voice_end_ < pos_) add_rest(pos_ - voice_end_);
    if (failed()) return;
    pos_ = pos_ + *d;
    if (!pos_.valid()) return refuse(msg::kDuration);
    voice_end_ = pos_;
    if (longest_ < pos_) longest_ = pos_;

    if (d->num == 0) return;  // takes no time: nothing to hold
    if (n.rest) {
      add_rest(*d);
      tie_open_ = false;
      if (!failed()) chord_on(out_.score.elements.size() - 1);
      return;
    }
    const std::optional<std::int16_t> code = pitch(n);
    if (!code) return;
    auto& elements = out_.score.elements;
    if (n.tie_stop && tie_open_ && !elements.empty() && elements.back().is_note == 1 &&
        elements.back().vyska == *code) {
      extend(elements.back(), d->num);
    } else {
      Element e;
      e.is_note = 1;
      e.vyska = *code;
      extend(e, d->num);
      if (!failed()) elements.push_back(e);
    }
    tie_open_ = n.tie_start;
    if (failed()) return;
    chord_on(elements.size() - 1);
    for (const LyricRead& lyric : n.lyrics) {
      if (std::find(verses_.begin(), verses_.end(), lyric.verse) == verses_.end())
        verses_.push_back(lyric.verse);
      lyrics_.push_back({elements.size() - 1, lyric});
    }
  }

  void end_harmony() {
    const std::optional<std::string> chord = harmony_chord(harmony_);
    // "none" is no chord at all, which a chord sounding until the next cannot say.
    if (!chord) return leave_out(LeftOut::harmony);
    if (pending_chord_) leave_out(LeftOut::harmony);  // two at one place: the last stands
    pending_chord_ = *chord;
  }

  // A chord read before it goes on the next element of the melody; an element that has one
  // already (a tied note's continuation) keeps it.
  void chord_on(std::size_t element) {
    if (!pending_chord_) return;
    SongText& text = out_.score.elements[element].text;
    if (text.akord().empty()) {
      text.set_akord(*pending_chord_);
    } else {
      leave_out(LeftOut::harmony);
    }
    pending_chord_.reset();
  }

  // The first verse (number 1, else the first met) onto the elements: hyphens from <syllabic>,
  // "_" on the notes an extender holds the syllable over.
  void lay_lyrics() {
    if (verses_.empty()) return;
    if (verses_.size() > 1) leave_out(LeftOut::verses);
    const std::string verse =
        std::find(verses_.begin(), verses_.end(), "1") != verses_.end() ? "1" : verses_.front();
    Score& score = out_.score;
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t held = kNone;  // the element whose syllable an extender holds on
    // The notes after the held one up to `end`, until a rest ends the melisma.
    const auto hold = [&](std::size_t end) {
      if (held == kNone) return;
      for (std::size_t k = held + 1; k < end; ++k) {
        const Element& e = score.elements[k];
        if (e.is_note == 0) {
          held = kNone;
          return;
        }
        if (e.text.slabika().empty()) set_syllable(score, k, "_");
      }
    };
    for (const LyricEvent& event : lyrics_) {
      const LyricRead& lyric = event.lyric;
      if (lyric.verse != verse) continue;
      if (held != kNone && event.element > held) hold(event.element);
      const bool own = score.elements[event.element].text.slabika().empty();
      if (!lyric.text.empty()) {
        const bool hyphen = lyric.syllabic == "begin" || lyric.syllabic == "middle";
        if (own) set_syllable(score, event.element, hyphen ? lyric.text + "-" : lyric.text);
        held = kNone;
        if (lyric.extend == Extend::start || lyric.extend == Extend::open ||
            lyric.extend == Extend::carry)
          held = event.element;
      } else if (lyric.extend != Extend::none && held != kNone) {
        if (own && event.element != held) set_syllable(score, event.element, "_");
        if (lyric.extend == Extend::stop) {
          held = kNone;
        } else {
          held = event.element;
        }
      }
    }
    hold(score.elements.size());
  }

  void add_rest(Time length) {
    if (!length.whole()) return refuse(msg::kDuration);
    if (length.num == 0) return;
    Element e;
    extend(e, length.num);
    if (!failed()) out_.score.elements.push_back(e);
  }

  void extend(Element& e, std::int64_t eighths) {
    const auto total = static_cast<std::int64_t>(e.delka) + eighths;
    if (total > kMaxEighths) return refuse(msg::kTooLong);
    e.delka = static_cast<float>(total);
  }

  // Spelled with sharps: semitones above C4, from C to h, to pitch codes.
  std::optional<std::int16_t> pitch(const NoteRead& n) {
    const auto step = n.step.size() == 1 ? kStepNames.find(n.step[0]) : std::string_view::npos;
    const std::optional<std::int64_t> octave = integer(n.octave);
    const std::optional<Time> alter = n.alter.empty() ? Time{} : decimal(n.alter);
    if (step == std::string_view::npos || !octave || !alter || std::llabs(*octave) > 100 ||
        std::llabs(alter->num) > 100 * alter->den) {
      refuse(msg::kRange);
      return std::nullopt;
    }
    if (!alter->whole()) {
      refuse(msg::kMicrotone);
      return std::nullopt;
    }
    const std::int64_t semitone =
        12 * (*octave - kLowCOctave) + natural_semitone(static_cast<int>(step)) + alter->num;
    if (semitone < semitone_of(kLowestCode) || semitone > kHighestSemitone) {
      refuse(msg::kRange);
      return std::nullopt;
    }
    return static_cast<std::int16_t>(code_of_semitone(static_cast<int>(semitone)));
  }

  void end_time() {
    const bool first = measures_ == 0 && !time_seen_;
    // Unmeasured music is read in bars of four beats.
    const bool pairs = !time_.beats.empty() && time_.beats.size() == time_.beat_types.size();
    std::optional<Time> quarters = pairs                ? std::optional<Time>{Time{}}
                                   : time_.senza_misura ? std::optional<Time>{Time{4, 1}}
                                                        : std::nullopt;
    for (std::size_t i = 0; pairs && quarters && i < time_.beats.size(); ++i) {
      // "3+2" beats over one beat type
      std::optional<std::int64_t> beats = 0;
      std::string_view b = time_.beats[i];
      while (beats && !b.empty()) {
        const auto plus = b.find('+');
        const auto term = integer(b.substr(0, plus));
        beats = term && *term > 0 && *term < 1000 ? std::optional(*beats + *term) : std::nullopt;
        b = plus == std::string_view::npos ? std::string_view{} : b.substr(plus + 1);
      }
      const auto type = integer(time_.beat_types[i]);
      if (!beats || !type || *type <= 0 || *type > 1024) {
        quarters.reset();
      } else {
        quarters = *quarters + Time::of(*beats * 4, *type);
      }
    }
    // One signature the score file holds as it is written: N/4, or N/8 and N/2 up to 32.
    std::optional<TimeSignature> exact;
    if (pairs && time_.beats.size() == 1) {
      const auto beats = integer(time_.beats[0]);
      const auto type = integer(time_.beat_types[0]);
      if (beats && type && *beats >= 1 && (*type == 2 || *type == 4 || *type == 8) &&
          *beats <= (*type == 4 ? 32767 : kMaxSignatureBeats)) {
        exact = TimeSignature{static_cast<std::int16_t>(*beats), static_cast<std::int8_t>(*type)};
      }
    }
    time_ = TimeRead{};
    if (first) {
      time_seen_ = true;
      if (exact) {
        takt_ = exact->beats;
        jednotka_ = exact->unit;
        first_time_ = *quarters;
        return;
      }
      if (!quarters || !quarters->whole() || quarters->num < 1 || quarters->num > 32767) {
        return refuse(msg::kTimeSignature);
      }
      takt_ = static_cast<std::int16_t>(quarters->num);
      first_time_ = *quarters;
    } else if (!quarters || !(*quarters == first_time_) ||
               (exact && !(*exact == TimeSignature{takt_, jednotka_}))) {
      leave_out(LeftOut::time_changes);
    }
  }

  void refuse(std::string_view reason) {
    if (failed()) return;
    std::string measure = measure_number_.empty() ? std::to_string(measures_ + 1) : measure_number_;
    if (measure.size() > 40) measure = measure.substr(0, 40) + "…";
    out_.error = std::string(msg::kRefusedBar) + measure + ": " + std::string(reason);
  }

  void leave_out(LeftOut what) { left_out_[static_cast<std::size_t>(what)] = true; }

  // The first tempo is the score's, in quarter beats per minute; a change, or one the sound
  // cannot play, is left out.
  void take_tempo(double quarters_per_minute) {
    const double rounded = std::round(quarters_per_minute);
    const bool usable = rounded >= kMinTempo && rounded <= kMaxTempo;
    if (!tempo_seen_ && usable) {
      tempo_ = static_cast<std::int16_t>(rounded);
    } else if (!usable || rounded != tempo_) {
      leave_out(LeftOut::tempo);
    }
    tempo_seen_ = true;
  }

  // A metronome mark by a note value and its dots: "half" 60 is 120 quarters a minute.
  void end_metronome() {
    static constexpr std::pair<std::string_view, double> kQuarters[] = {
        {"whole", 4}, {"half", 2}, {"quarter", 1}, {"eighth", 0.5}, {"16th", 0.25}};
    double quarters = 0;
    for (const auto& [unit, value] : kQuarters)
      if (metronome_.unit == unit) quarters = value;
    if (quarters == 0 || !metronome_.per_minute || metronome_.dots > 2) {
      leave_out(LeftOut::tempo);  // a mark of another kind: "quarter = half", a text
      return;
    }
    const double dotted = quarters * (metronome_.dots == 0 ? 1 : metronome_.dots == 1 ? 1.5 : 1.75);
    const Time& m = *metronome_.per_minute;
    take_tempo(dotted * static_cast<double>(m.num) / static_cast<double>(m.den));
  }

  struct Metronome {
    std::string unit;
    int dots = 0;
    std::optional<Time> per_minute;
  };

  struct TimeRead {
    std::vector<std::string> beats, beat_types;
    bool senza_misura = false;
  };

  struct BarRepeats {
    bool forward = false, backward = false;
    std::uint8_t ending_start = 0, ending_stop = 0;
  };

  ReadResult& out_;
  std::vector<Tag> stack_;
  std::string text_;
  std::size_t text_users_open_ = 0;
  XML_Parser parser_ = nullptr;
  XML_CharacterDataHandler on_text_ = nullptr;
  bool timewise_ = false;
  bool seen_root_part_ = false;
  bool in_first_part_ = false;
  std::string first_part_;
  std::string measure_number_;
  bool measure_implicit_ = false;
  std::size_t measures_ = 0;
  Time divisions_{1, 1};
  Time pos_, longest_, voice_end_;
  std::optional<std::string> voice_;
  NoteRead note_;
  bool tie_open_ = false;
  TimeRead time_;
  HarmonyRead harmony_;
  std::optional<std::string> pending_chord_;
  std::vector<std::string> verses_;  // the lyrics' numbers in the order met
  std::vector<LyricEvent> lyrics_;
  std::string work_title_, movement_title_, composer_;
  bool composer_open_ = false;
  bool time_seen_ = false;
  Time first_time_{4, 1};
  std::int16_t takt_ = 4;
  std::int8_t jednotka_ = 4;
  std::int8_t tonina_ = 0;
  bool key_seen_ = false;
  Metronome metronome_;
  std::int16_t tempo_ = 0;
  bool tempo_seen_ = false;
  std::array<bool, static_cast<std::size_t>(LeftOut::count)> left_out_{};
  BarRepeats bar_;
  std::size_t bar_first_element_ = 0;
  bool repeat_open_ = false;
  std::uint8_t volta_ = 0;  // the ending under way
  bool after_first_ending_ = false;
};

// The local name (after the last colon) and its hash in one pass.
void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  const XML_Char* start = name;
  std::uint32_t hash = kNameHashSeed;
  const XML_Char* p = name;
  for (; *p; ++p) {
    if (*p == ':') {
      start = p + 1;
      hash = kNameHashSeed;
    } else {
      hash = name_hash_step(hash, *p);
    }
  }
  static_cast<Reader*>(data)->start(std::string_view(start, static_cast<std::size_t>(p - start)),
                                    hash, atts);
}
void XMLCALL on_end(void* data, const XML_Char*) { static_cast<Reader*>(data)->end(); }
void XMLCALL on_text(void* data, const XML_Char* s, int len) {
  static_cast<Reader*>(data)->text(std::string_view(s, static_cast<std::size_t>(len)));
}

struct Parser {
  XML_Parser p = XML_ParserCreate(nullptr);
  ~Parser() {
    if (p) XML_ParserFree(p);
  }
};

struct RootSniffer {
  XML_Parser parser;
  std::string root;
};

void XMLCALL on_root(void* data, const XML_Char* name, const XML_Char**) {
  auto* s = static_cast<RootSniffer*>(data);
  s->root = std::string(local(name));
  XML_StopParser(s->parser, XML_FALSE);
}

}  // namespace

namespace {

// Runs the reader over the document that `feed` hands the parser piece by piece: feed(parser)
// parses the next piece and says whether it was the last, or nullopt when the input failed
// (with the reason in `why`).
template <class Feed>
ReadResult read_fed(Feed&& feed) {
  ReadResult result;
  Reader reader(result);
  Parser parser;
  if (!parser.p) {
    reader.fail_document(msg::kCannotOpen);
    return result;
  }
  XML_SetUserData(parser.p, &reader);
  XML_SetElementHandler(parser.p, on_start, on_end);
  reader.attach(parser.p, on_text);
  bool ok = true;
  for (;;) {
    const std::optional<XML_Status> status = feed(parser.p);
    if (!status) {
      reader.fail_document(msg::kCannotOpen);
      return result;
    }
    ok = *status == XML_STATUS_OK;
    if (!ok || reader.failed() || feed.done()) break;
  }
  if (reader.failed()) return result;
  if (!ok) {
    reader.fail_document(std::string(msg::kBadXml) +
                         std::to_string(XML_GetCurrentLineNumber(parser.p)));
    return result;
  }
  reader.finish();
  return result;
}

// A document in memory, in slices as large as expat's int length allows: a token cut by a
// slice's end is scanned again from its start.
struct TextFeed {
  std::string_view rest;
  bool last = false;

  std::optional<XML_Status> operator()(XML_Parser p) {
    constexpr std::size_t kSlice = std::size_t{1} << 30;
    const std::string_view slice = rest.substr(0, kSlice);
    rest.remove_prefix(slice.size());
    last = rest.empty();
    return XML_Parse(p, slice.data(), static_cast<int>(slice.size()), last);
  }
  bool done() const { return last; }
};

// A file read straight into the parser's own buffer, 64 KB at a time, so no copy of it is held.
// The parser scans an unfinished token again from its start with every piece, so while no token
// ends (the unfinished one starts where it did) each piece is twice the last.
struct FileFeed {
  std::FILE* file;
  std::size_t piece = kFirstPiece;
  XML_Index pending = -1;  // where the unfinished token began after the last piece
  bool last = false;

  static constexpr std::size_t kFirstPiece = std::size_t{1} << 16;
  static constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

  std::optional<XML_Status> operator()(XML_Parser p) {
    void* buffer = XML_GetBuffer(p, static_cast<int>(piece));
    if (!buffer) return std::nullopt;
    const std::size_t n = std::fread(buffer, 1, piece, file);
    if (n < piece && std::ferror(file)) return std::nullopt;
    last = n < piece;
    const XML_Status status = XML_ParseBuffer(p, static_cast<int>(n), last);
    const XML_Index at = XML_GetCurrentByteIndex(p);
    piece = at == pending ? std::min(piece * 2, kMaxPiece) : kFirstPiece;
    pending = at;
    return status;
  }
  bool done() const { return last; }
};

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

ReadResult read_musicxml_text(std::string_view xml) { return read_fed(TextFeed{xml}); }

ReadResult read_musicxml_file(const std::string& path) {
  if (const std::string why = unreadable_reason(path); !why.empty()) {
    ReadResult r;
    r.error = std::string(msg::kNotMusicXml) + why;
    return r;
  }
  const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    ReadResult r;
    r.error = std::string(msg::kNotMusicXml) + msg::kCannotOpen;
    return r;
  }
  return read_fed(FileFeed{file.get()});
}

std::string root_name(std::string_view xml_head) {
  Parser parser;
  if (!parser.p) return {};
  RootSniffer sniffer{parser.p, {}};
  XML_SetUserData(parser.p, &sniffer);
  XML_SetStartElementHandler(parser.p, on_root);
  const int n = static_cast<int>(std::min<std::size_t>(xml_head.size(), 1 << 24));
  XML_Parse(parser.p, xml_head.data(), n, XML_FALSE);
  return sniffer.root;
}

std::string root_name(std::istream& in, std::size_t limit) {
  Parser parser;
  if (!parser.p) return {};
  RootSniffer sniffer{parser.p, {}};
  XML_SetUserData(parser.p, &sniffer);
  XML_SetStartElementHandler(parser.p, on_root);
  // One parser carries on where the last piece ended; stopped at the root, or by an error that
  // no later byte could undo.
  char buf[1 << 14];
  for (std::size_t read = 0; in && read < limit;) {
    in.read(buf, sizeof buf);
    const auto n = static_cast<std::size_t>(in.gcount());
    read += n;
    if (XML_Parse(parser.p, buf, static_cast<int>(n), XML_FALSE) != XML_STATUS_OK) break;
  }
  return sniffer.root;
}

}  // namespace ruvy::exchange
