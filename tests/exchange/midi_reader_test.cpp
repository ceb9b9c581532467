// MIDI files built byte by byte, read as melodies: what is read, what is snapped, left out and
// refused, and truncated or hostile files.
#include "exchange/midi_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/messages.h"
#include "exchange/read_any.h"
#include "tests/melody.h"

namespace ruvy::exchange {
namespace {

namespace melody = ruvy::testing;

// The low seven bits make the last byte, with the top bit clear, and each higher group of seven is
// put in front of it with the top bit set. So 480 becomes 0x83 0x60 (3 * 128 + 96), and 0 still
// gives one zero byte because the string starts with one. The longest delta used here, 0x0FFFFFFF,
// fills four bytes.
std::string vlq(std::uint32_t v) {
  std::string out(1, static_cast<char>(v & 0x7F));
  while ((v >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}

// Counts down from the highest byte, so the most significant comes first as MIDI files want it:
// be(480, 2) is 0x01 0xE0. Bits above the asked width are dropped silently, and more than four
// bytes would shift a 32-bit value too far.
std::string be(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// Takes ints because values such as 0x90 do not fit a signed char, and a braced list of chars
// would refuse them as narrowing. The cast keeps the low eight bits.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (const int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// One event: the ticks since the one before, then its bytes.
struct Ev {
  // Relative to the previous event of the same track, so putting an event in or taking one out
  // moves everything after it.
  std::uint32_t delta;
  std::string data;
};

// The channel is or-ed into the low four bits of the status byte, so it must be 0 to 15; channel 9
// is the drums, written below as plain bytes 0x99 and 0x89. A velocity of 0 would make this a
// release.
std::string on(int key, int velocity = 80, int channel = 0) {
  return bytes({0x90 | channel, key, velocity});
}
std::string off(int key, int channel = 0) { return bytes({0x80 | channel, key, 64}); }
// The length counts bytes and not letters: an accented letter in UTF-8 takes two. It is itself a
// variable-length number, so data past 127 bytes still has a right header.
std::string meta(int type, const std::string& data) {
  return bytes({0xFF, type}) + vlq(static_cast<std::uint32_t>(data.size())) + data;
}
// The lower number is given as a power of two, as the format stores it: time_sig(6, 3) is 6/8 and
// time_sig(7, 4) is 7/16.
std::string time_sig(int beats, int power) { return meta(0x58, bytes({beats, power, 24, 8})); }
// A flat key has negative fifths, kept as one two's complement byte: -1 becomes 0xFF. The second
// byte is 1 for a minor key.
std::string key_sig(int fifths, int minor) { return meta(0x59, bytes({fifths & 0xFF, minor})); }
std::string lyric(const std::string& text) { return meta(0x05, text); }

// Ends the track with the end-of-track event, end_delta ticks after the last one; that is how a
// silence after the last note is written. The length goes in front once the body is whole, so it
// covers the end event too.
std::string track(const std::vector<Ev>& events, std::uint32_t end_delta = 0) {
  std::string body;
  for (const Ev& e : events) body += vlq(e.delta) + e.data;
  body += vlq(end_delta) + meta(0x2F, "");
  return "MTrk" + be(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// The default of 480 ticks a quarter makes an eighth 240 ticks, the number behind most lengths
// below. The header's track count is taken from the vector, so a test that wants a chunk the
// header does not count must append it by hand.
std::string smf(int format, const std::vector<std::string>& tracks, int division = 480) {
  // The 6 is the size of the three two-byte fields after it. A division with its top bit set, such
  // as 0xE728, means SMPTE time and no longer ticks a quarter.
  std::string out = "MThd" + be(6, 4) + be(static_cast<std::uint32_t>(format), 2) +
                    be(static_cast<std::uint32_t>(tracks.size()), 2) +
                    be(static_cast<std::uint32_t>(division), 2);
  for (const std::string& t : tracks) out += t;
  return out;
}

// Notes one after the other: each {key, ticks}, key 0 for a rest.
std::vector<Ev> line(std::initializer_list<std::pair<int, std::uint32_t>> notes) {
  std::vector<Ev> events;
  // A rest has no event of its own: its ticks wait here and become the delta of the next note's
  // start. {60, 480}, {0, 480}, {64, 960} gives deltas 0, 480, 480, 960. A rest at the end of the
  // list is lost, so a closing silence goes into track()'s end_delta.
  std::uint32_t gap = 0;
  for (const auto& [key, ticks] : notes) {
    if (key == 0) {
      gap += ticks;
      continue;
    }
    events.push_back({gap, on(key)});
    events.push_back({ticks, off(key)});
    gap = 0;
  }
  return events;
}

// Deltas are relative, so the second list simply goes on from the last event of the first. The
// left operand has to be spelled std::vector<Ev>{...}, since a bare braced list cannot stand
// beside an operator.
std::vector<Ev> operator+(std::vector<Ev> a, const std::vector<Ev>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The defaults are a plain 4/4 in C with no upbeat and nothing left out, so a case names its
// fields only as far as the last one that differs. A case about the key must therefore write out
// takt and jednotka first.
struct ReadCase {
  const char* name;
  std::string file;
  std::vector<Element> elements;
  std::int16_t takt = 4;
  std::int8_t jednotka = 4;
  std::int8_t tonina = 0;
  // In eighths, like the lengths of the elements: an upbeat of one quarter is 2.
  std::int16_t predtakt = 0;
  // What follows the prefix msg::kLeftOut in the one message expected; empty means that no message
  // may come at all.
  std::string left_out = "";
};

// GoogleTest finds this by the argument's namespace and uses it to print the parameter; without it
// the struct would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reads, AsTheMelody) {
  const ReadCase& c = GetParam();
  const ReadResult r = read_midi_bytes(c.file);
  // Stops here on a refusal, since comparing the score would only add noise. The streamed text is
  // evaluated only when the check fails, which is when there is an error to dereference.
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.score.elements, c.elements);
  EXPECT_EQ(r.score.takt, c.takt);
  EXPECT_EQ(r.score.jednotka, c.jednotka);
  EXPECT_EQ(r.score.tonina, c.tonina);
  EXPECT_EQ(r.score.predtakt, c.predtakt);
  if (c.left_out.empty()) {
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
  } else {
    // An ASSERT, because the next line indexes the vector and must not run on an empty one.
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], msg::kLeftOut + c.left_out);
  }
}

using melody::note;
using melody::rest;

// note() takes a length in eighths and a pitch number, not semitones. Each letter has two numbers,
// natural then sharp, 14 to the octave: key 60 is 0, 61 is 1, 64 is 4, 65 is 6, 72 is 14 and 83 is
// 26. In the snapping case the events fall at ticks 0, 421, 960, 990 and 1440; 421 goes to 480 and
// 990 to 960, so three notes of two eighths come out with no rest between them. In the upbeat case
// 1/4 lasts 480 ticks until 3/4 begins, giving a predtakt of 2 and no message of a changed
// signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reads,
    ::testing::Values(
        ReadCase{"notes and the gaps between them as rests",
                 smf(0, {track(line({{60, 480}, {0, 480}, {64, 960}, {0, 240}, {83, 240}}))}),
                 {note(2, 0), rest(2), note(4, 4), rest(1), note(1, 26)}},
        ReadCase{"a silence before the first note and after the last, up to the track's end",
                 smf(0, {track(line({{0, 240}, {61, 720}}), 960)}),
                 {rest(1), note(3, 1), rest(4)}},
        ReadCase{"running status with note-offs as note-ons of velocity 0",
                 smf(0, {track({{0, on(62)},
                                {480, bytes({62, 0})},
                                {0, bytes({66, 90})},
                                {240, bytes({66, 0})}})}),
                 {note(2, 2), note(1, 7)}},
        ReadCase{"times off by less than a quarter of an eighth are snapped",
                 // 240 ticks an eighth: 59 early, 59 late, 30 late
                 smf(0, {track({{0, on(60)},
                                {421, off(60)},
                                {0, on(62)},
                                {539, off(62)},
                                {30, on(64)},
                                {450, off(64)}})}),
                 {note(2, 0), note(2, 2), note(2, 4)}},
        ReadCase{"a coarse resolution: 96 ticks a quarter",
                 smf(0, {track(line({{67, 144}, {69, 48}, {71, 192}}))}, 96),
                 {note(3, 8), note(1, 10), note(4, 12)}},
        ReadCase{"time signature 3/4 and a key of two sharps",
                 smf(0, {track(std::vector<Ev>{{0, time_sig(3, 2)}, {0, key_sig(2, 0)}} +
                               line({{62, 1440}}))}),
                 {note(6, 2)},
                 3,
                 4,
                 2},
        ReadCase{
            "6/8",
            smf(0, {track(std::vector<Ev>{{0, time_sig(6, 3)}} + line({{60, 720}, {62, 720}}))}),
            {note(3, 0), note(3, 2)},
            6,
            8},
        ReadCase{"2/2",
                 smf(0, {track(std::vector<Ev>{{0, time_sig(2, 1)}} + line({{60, 1920}}))}),
                 {note(8, 0)},
                 2,
                 2},
        ReadCase{"a minor key as its relative major: E minor has one sharp",
                 smf(0, {track(std::vector<Ev>{{0, key_sig(1, 1)}} + line({{64, 480}}))}),
                 {note(2, 4)},
                 4,
                 4,
                 1},
        ReadCase{"D minor has one flat",
                 smf(0, {track(std::vector<Ev>{{0, key_sig(-1, 1)}} + line({{62, 480}}))}),
                 {note(2, 2)},
                 4,
                 4,
                 -1},
        ReadCase{
            "an upbeat: a short bar's signature, then the bar's own where it ends",
            smf(0,
                {track(std::vector<Ev>{
                           {0, time_sig(1, 2)}, {0, on(67)}, {480, off(67)}, {0, time_sig(3, 2)}} +
                       line({{72, 1440}}))}),
            {note(2, 8), note(6, 14)},
            3,
            4,
            0,
            2},
        ReadCase{"format 1: the tempo track first, the melody in the second",
                 smf(1, {track({{0, time_sig(2, 2)}, {0, meta(0x51, bytes({0x07, 0xA1, 0x20}))}}),
                         track(line({{65, 960}}))}),
                 {note(4, 6)},
                 2},
        ReadCase{"sysex, text and unknown meta events are skipped",
                 smf(0, {track({{0, bytes({0xF0, 3, 0x7E, 0x7F, 0xF7})},
                                {0, meta(0x01, "komentář")},
                                {0, meta(0x7F, "xyz")},
                                {0, bytes({0xB0, 7, 100})},
                                {0, bytes({0xC0, 24})},
                                {0, on(60)},
                                {480, off(60)}})}),
                 {note(2, 0)}},
        ReadCase{"a key struck again before its release ends where it is struck again",
                 smf(0, {track({{0, on(60)}, {480, on(60)}, {480, off(60)}})}),
                 {note(2, 0), note(2, 0)}},
        ReadCase{"later tracks, other channels and the drums are left out",
                 smf(1, {track({{0, bytes({0x99, 36, 100})},
                                {0, on(60)},
                                {0, on(48, 60, 1)},
                                {480, off(60)},
                                {0, off(48, 1)},
                                {0, bytes({0x89, 36, 0})}}),
                         track(line({{72, 480}}))}),
                 {note(2, 0)},
                 4,
                 4,
                 0,
                 0,
                 "další stopy, další kanály, bicí"},
        ReadCase{"a later change of time signature, key and tempo are left out",
                 smf(0, {track(std::vector<Ev>{{0, time_sig(2, 2)},
                                               {0, key_sig(3, 0)},
                                               {0, meta(0x51, bytes({0x07, 0xA1, 0x20}))}} +
                               line({{60, 480}}) +
                               std::vector<Ev>{{0, time_sig(3, 2)},
                                               {0, key_sig(0, 0)},
                                               {0, meta(0x51, bytes({0x09, 0x27, 0xC0}))}} +
                               line({{62, 480}}))}),
                 {note(2, 0), note(2, 2)},
                 2,
                 4,
                 3,
                 0,
                 "změny tempa, předznamenání, změny taktu"}));

// The second syllable comes at tick 950, inside the rest, and belongs to the note at 960, so it
// lands on element 2 and not on the rest. Its leading backslash is a mark of the lyric format and
// is dropped, while the hyphen of the first syllable stays. A lone byte 0xE9 is not valid UTF-8,
// so it is taken as Latin-1. The title comes from the first track although the melody is in the
// second.
TEST(MidiReader, LyricsGoOntoTheirNotesWithTheirHyphens) {
  // A syllable a little early is sung on the note at its eighth; Latin-1 text is converted.
  const std::string file = smf(1, {track({{0, meta(0x03, "Skákal pes")}}),
                                   track({{0, lyric("Ská-")},
                                          {0, on(67)},
                                          {480, off(67)},
                                          {470, lyric("\\kal")},
                                          {10, on(67)},
                                          {480, off(67)},
                                          {0, lyric(std::string("p") + '\xE9' + "s")},
                                          {0, on(64)},
                                          {480, off(64)}})});
  const ReadResult r = read_midi_bytes(file);
  ASSERT_TRUE(r.ok()) << *r.error;
  ASSERT_EQ(r.score.elements.size(), 4u);
  EXPECT_EQ(r.score.nazev, "Skákal pes");
  EXPECT_EQ(r.score.elements[0].text.slabika(), "Ská-");
  EXPECT_EQ(r.score.elements[1].is_note, 0);
  EXPECT_EQ(r.score.elements[2].text.slabika(), "kal");
  EXPECT_EQ(r.score.elements[3].text.slabika(), "pés");
}

// The tempo is 60,000,000 over the microseconds, rounded: 833333 gives 72 and 3000001 gives 20,
// still accepted, while 3100000 gives about 19.4 and is left out. 600000 would be 100 and is
// stored as 0 with no message. Zero microseconds has no tempo and must be caught before the
// division.
TEST(MidiReader, TheFirstTempoIsTheScoresWhenTheSoundCanPlayIt) {
  const struct {
    std::uint32_t micros_per_quarter;
    std::int16_t tempo;
    std::string left_out;
  } cases[] = {
      {500000, 120, ""}, {833333, 72, ""},
      {600000, 0, ""},  // the sound's default: no tempo of the score's
      {3000001, 20, ""}, {3100000, 0, "tempo"},
      {0, 0, "tempo"},
  };
  for (const auto& c : cases) {
    // Adds the case's value to each failure in the loop; the checks alone would not tell which row
    // broke.
    SCOPED_TRACE(c.micros_per_quarter);
    const ReadResult r = read_midi_bytes(
        smf(0, {track(std::vector<Ev>{{0, meta(0x51, be(c.micros_per_quarter, 3))}} +
                      line({{60, 480}}))}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.score.tempo, c.tempo);
    EXPECT_EQ(r.messages, c.left_out.empty()
                              ? std::vector<std::string>{}
                              : std::vector<std::string>{msg::kLeftOut + c.left_out});
  }
}

// Track numbers count from 1 through the whole file, the tempo track included, so the two melodies
// are 2 and 3. With no number the first track that has notes is read. The 3/4 in track 1 holds for
// the melody of track 2.
TEST(MidiReader, ATrackIsChosenByItsNumber) {
  const std::string file =
      smf(1, {track({{0, time_sig(3, 2)}}), track(line({{60, 480}})), track(line({{72, 960}}))});
  const ReadResult first = read_midi_bytes(file);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.score.elements, std::vector<Element>{note(2, 0)});
  EXPECT_EQ(first.score.takt, 3);
  EXPECT_EQ(first.score.tempo, 0);
  const ReadResult third = read_midi_bytes(file, 3);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.score.elements, std::vector<Element>{note(4, 14)});
  EXPECT_EQ(third.messages, std::vector<std::string>{});  // asked for: no word of the others
  EXPECT_EQ(first.messages, std::vector<std::string>{msg::kLeftOut + std::string("další stopy")});
  // The track without notes is not listed, and the others keep their numbers in the file, so a
  // number from this list can be passed straight to read_midi_bytes. A header cut short gives an
  // empty list.
  EXPECT_EQ(midi_tracks(file), (std::vector<MidiTrack>{{2, "", 1}, {3, "", 1}}));
  EXPECT_EQ(midi_tracks("MThd"), std::vector<MidiTrack>{});
  // A track that exists without notes and a track past the end are told apart: the second message
  // carries the number asked for and the count of tracks.
  EXPECT_EQ(*read_midi_bytes(file, 1).error,
            std::string(msg::kNotMidi) + msg::midi_track_without_notes(1));
  EXPECT_EQ(*read_midi_bytes(file, 4).error,
            std::string(msg::kNotMidi) + msg::midi_no_such_track(4, 3));
}

struct RefusalCase {
  const char* name;
  std::string file;
  std::string error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refuses, WithTheMessage) {
  const RefusalCase& c = GetParam();
  const ReadResult r = read_midi_bytes(c.file);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(*r.error, c.error);
}

// Bars count from 1. After two_bars(), which lasts 2 * 1920 ticks, the next event stands at the
// start of bar 3, which is why cases built on it expect that number.
std::string bar(int n, const std::string& reason) {
  return msg::kRefusedBar + std::to_string(n) + ": " + reason;
}
std::string not_midi(const std::string& reason) { return msg::kNotMidi + reason; }

// Two bars of 4/4 before what is refused.
std::vector<Ev> two_bars() { return line({{60, 1920}, {62, 1920}}); }

// The snap allows less than a quarter of an eighth, 60 ticks of 240. A sixteenth ends 120 off, and
// a triplet at 96 ticks a quarter ends at 32, which is 16 from 48. At 95 ticks an eighth is 47.5,
// so tick 71 is 23.5 off; halves have to survive into the message, with a decimal comma. The
// 40-tick note runs from 480 to 520 and both ends snap to 480, which leaves no length.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refuses,
    ::testing::Values(
        RefusalCase{
            "a chord in the third bar",
            smf(0,
                {track(two_bars() +
                       std::vector<Ev>{{0, on(60)}, {0, on(64)}, {480, off(60)}, {0, off(64)}})}),
            bar(3, msg::kChord)},
        RefusalCase{"notes overlapping by more than the snap",
                    smf(0, {track({{0, on(60)}, {480, on(62)}, {240, off(60)}, {240, off(62)}})}),
                    bar(1, msg::kChord)},
        RefusalCase{"a sixteenth: half an eighth off",
                    smf(0, {track(two_bars() + line({{60, 120}, {62, 360}}))}),
                    bar(3, msg::midi_off_eighth("120", "240"))},
        RefusalCase{"a triplet: a third of an eighth off, at 96 ticks a quarter",
                    smf(0, {track(line({{60, 32}, {62, 32}, {64, 32}}))}, 96),
                    bar(1, msg::midi_off_eighth("16", "48"))},
        RefusalCase{"off by an odd number of half ticks, at 95 ticks a quarter",
                    smf(0, {track(line({{60, 71}, {62, 24}}))}, 95),
                    bar(1, msg::midi_off_eighth("23,5", "47,5"))},
        RefusalCase{"a note too short to last an eighth",
                    smf(0, {track(line({{60, 480}, {62, 40}}))}),
                    bar(1, msg::midi_too_short("40", "240"))},
        RefusalCase{"below C4 in the second bar", smf(0, {track(line({{60, 1920}, {59, 480}}))}),
                    bar(2, msg::kRange)},
        RefusalCase{"above B5", smf(0, {track(line({{84, 480}}))}), bar(1, msg::kRange)},
        RefusalCase{"a time signature with no whole number of quarters",
                    smf(0, {track(std::vector<Ev>{{0, time_sig(7, 4)}} + line({{60, 480}}))}),
                    bar(1, msg::kTimeSignature)},
        RefusalCase{"a note too long for the score",
                    smf(0, {track({{0, on(60)}, {0x0FFFFFFF, off(60)}})}), bar(1, msg::kTooLong)},
        RefusalCase{"not a MIDI file", "<skladba/>", not_midi(msg::kNoMidiHeader)},
        RefusalCase{"format 2", smf(2, {track(line({{60, 480}}))}), not_midi(msg::kMidiFormat2)},
        RefusalCase{"SMPTE time", smf(0, {track(line({{60, 480}}))}, 0xE728),
                    not_midi(msg::kMidiSmpte)},
        RefusalCase{"no notes", smf(1, {track({{0, time_sig(4, 2)}})}),
                    not_midi(msg::kMidiNoNotes)},
        RefusalCase{"a data byte with no status before it", smf(0, {track({{0, bytes({60, 80})}})}),
                    not_midi(msg::kMidiBadEvent + std::string("1"))},
        RefusalCase{"a track longer than the file",
                    smf(0, {}) + "MTrk" + be(100, 4) + vlq(0) + on(60),
                    not_midi(msg::kMidiTruncated)},
        RefusalCase{"a meta event longer than its track",
                    smf(0, {"MTrk" + be(6, 4) + bytes({0, 0xFF, 0x05, 0x7F, 'a', 'b'})}),
                    not_midi(msg::kMidiBadEvent + std::string("1"))},
        RefusalCase{"a length of five bytes",
                    smf(0, {"MTrk" + be(8, 4) + bytes({0x81, 0x81, 0x81, 0x81, 0x01}) + on(60)}),
                    not_midi(msg::kMidiBadEvent + std::string("1"))}));

// Every prefix of a good file, and the good file with each byte changed, read without a fault:
// a melody or a refusal, never anything the score cannot hold.
TEST(MidiReader, TruncatedAndCorruptedFilesAreReadSafely) {
  // Holds a signature, a flat key, a lyric, a rest and two tracks, so the loops below strike the
  // header, chunk lengths, deltas, meta events and notes alike.
  const std::string good =
      smf(1, {track({{0, time_sig(3, 2)}, {0, key_sig(-2, 0)}}),
              track(std::vector<Ev>{{0, lyric("la")}} + line({{60, 480}, {0, 240}, {70, 720}}))});
  // Without this a good file that was refused would let both loops pass, since a refusal counts as
  // sane.
  ASSERT_TRUE(read_midi_bytes(good).ok());
  // Asks for no certain outcome, because some changed bytes, a velocity for one, still leave a
  // good melody. It wants either a refusal with a text or at least one element, with lengths from
  // 1 to kMaxEighths and note pitches within 0 to 26.
  const auto sane = [](const ReadResult& r) {
    if (!r.ok()) return !r.error->empty();
    for (const Element& e : r.score.elements)
      if (e.delka < 1 || e.delka > kMaxEighths || (e.is_note && (e.vyska < 0 || e.vyska > 26)))
        return false;
    return !r.score.elements.empty();
  };
  for (std::size_t n = 0; n < good.size(); ++n) {
    const ReadResult r = read_midi_bytes(good.substr(0, n));
    EXPECT_TRUE(sane(r)) << "prefix " << n;
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    // The two ends of the data bytes and the two ends of the bytes with the top bit set, where
    // data turns into status and a variable-length number goes on instead of ending.
    for (const int b : {0x00, 0x7F, 0x80, 0xFF}) {
      std::string bad = good;
      bad[i] = static_cast<char>(b);
      EXPECT_TRUE(sane(read_midi_bytes(bad))) << "byte " << i << " = " << b;
    }
  }
}

// The name is enough in either case of letters, and a file with a strange ending is known by its
// header. A .mid file holding XML stays a MIDI file, so its refusal speaks of MIDI.
TEST(MidiReader, ReadAnyKnowsMidiByNameAndByItsHeader) {
  const auto dir = std::filesystem::temp_directory_path() / "ruvy_midi_reader_test";
  std::filesystem::create_directories(dir);
  const std::string file = smf(0, {track(line({{60, 480}}))});
  for (const char* name : {"a.mid", "b.MIDI", "c.bin"}) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before read_any opens it.
    std::ofstream(dir / name, std::ios::binary) << file;
    const Opened opened = read_any((dir / name).string());
    EXPECT_EQ(opened.format, Format::midi) << name;
    EXPECT_TRUE(opened.read.ok()) << name;
  }
  std::ofstream(dir / "d.mid", std::ios::binary) << "<skladba/>";
  const Opened wrong = read_any((dir / "d.mid").string());
  EXPECT_EQ(wrong.format, Format::midi);
  EXPECT_EQ(*wrong.read.error, not_midi(msg::kNoMidiHeader));
  const Opened missing = read_any((dir / "none.mid").string());
  ASSERT_FALSE(missing.read.ok());
  EXPECT_TRUE(missing.read.error->starts_with(msg::kNotMidi)) << *missing.read.error;
  EXPECT_EQ(read_any_text(file).format, Format::midi);
  // The options reach the MIDI reader through read_any_text: the file has one track, so asking for
  // the second is refused with both numbers.
  EXPECT_EQ(read_any_text(file, {.tune = std::nullopt, .track = 2}).read.error,
            not_midi(msg::midi_no_such_track(2, 1)));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ruvy::exchange
