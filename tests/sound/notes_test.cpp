#include "sound/notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "melody.h"
#include "render/canvas.h"

namespace ruvy {
namespace {

using test::note;
using test::rest;
using test::score_of;
using test::with_unit;

struct PitchCase {
  const char* name;  // empty beyond the named codes
  int code;
  int key;
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.code; }

class Pitches : public ::testing::TestWithParam<PitchCase> {};

TEST_P(Pitches, KeyOfCode) {
  const PitchCase& c = GetParam();
  if (*c.name) {
    ASSERT_EQ(pitch_code(c.name), c.code);
  }
  EXPECT_EQ(midi_key(c.code), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pitches,
    ::testing::Values(PitchCase{"C", 0, 60}, PitchCase{"Cis", 1, 61}, PitchCase{"D", 2, 62},
                      PitchCase{"Dis", 3, 63}, PitchCase{"E", 4, 64}, PitchCase{"Eis", 5, 65},
                      PitchCase{"F", 6, 65}, PitchCase{"Fis", 7, 66}, PitchCase{"G", 8, 67},
                      PitchCase{"Gis", 9, 68}, PitchCase{"A", 10, 69}, PitchCase{"Ais", 11, 70},
                      PitchCase{"H", 12, 71}, PitchCase{"His", 13, 72}, PitchCase{"c", 14, 72},
                      PitchCase{"cis", 15, 73}, PitchCase{"d", 16, 74}, PitchCase{"dis", 17, 75},
                      PitchCase{"e", 18, 76}, PitchCase{"eis", 19, 77}, PitchCase{"f", 20, 77},
                      PitchCase{"fis", 21, 78}, PitchCase{"g", 22, 79}, PitchCase{"gis", 23, 80},
                      PitchCase{"a", 24, 81}, PitchCase{"ais", 25, 82}, PitchCase{"h", 26, 83},
                      // Beyond the names, as a model outside the reader may hold them.
                      PitchCase{"", -2, 59}, PitchCase{"", -1, 60}, PitchCase{"", 28, 84}));

TEST(Pitches, OutsideMidiIsAnError) {
  EXPECT_THROW(midi_key(200), SoundError);
  EXPECT_THROW(midi_key(-120), SoundError);
  EXPECT_EQ(midi_key(-70), 0);  // C five octaves below: key 0 is still a key
}

// An event as "start+length key velocity #element".
std::string text(const NoteEvent& e) {
  return std::to_string(e.start) + "+" + std::to_string(e.length) + " " + std::to_string(e.key) +
         " " + std::to_string(e.velocity) + " #" + std::to_string(e.element);
}

struct EventCase {
  const char* name;
  Score score;
  std::vector<std::string> events;
  std::int64_t length;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Events, FromScore) {
  const EventCase& c = GetParam();
  const Melody melody = note_events(c.score);
  std::vector<std::string> events;
  for (const NoteEvent& e : melody.notes) events.push_back(text(e));
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(melody.length, c.length);
  EXPECT_EQ(melody.takt, c.score.takt);
  // With words the accents come from the whole cut, without them from a walk: the same notes.
  Score song = c.score;
  for (Element& e : song.elements)
    if (e.is_note != 0) e.text.set_slabika("la");
  std::vector<std::string> sung;
  for (const NoteEvent& e : note_events(song).notes) sung.push_back(text(e));
  EXPECT_EQ(sung, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Events,
    ::testing::Values(
        // Repeated pitches are separate notes; the bar's first beat is accented.
        EventCase{"four_quarters_of_E",
                  score_of(4, {note(2), note(2), note(2), note(2)}),
                  {"0+2 64 100 #0", "2+2 64 80 #1", "4+2 64 80 #2", "6+2 64 80 #3"},
                  8},
        EventCase{"every_value",
                  score_of(4, {note(1, 14), note(3, 16), note(4, 18), note(6, 20), note(8, 22),
                               note(12, 24)}),
                  {"0+1 72 100 #0", "1+3 74 80 #1", "4+4 76 80 #2", "8+6 77 100 #3",
                   "14+8 79 80 #4", "22+12 81 80 #5"},
                  34},
        EventCase{"rests_are_silence",
                  score_of(4, {rest(2), note(2, 8), rest(3), note(1, 10)}),
                  {"2+2 67 80 #1", "7+1 69 80 #3"},
                  8},
        EventCase{"trailing_rest_counts_in_length",
                  score_of(4, {note(2), rest(6)}),
                  {"0+2 64 100 #0"},
                  8},
        EventCase{"zero_slot_takes_no_time",
                  score_of(4, {note(2), Element{}, note(2, 6)}),
                  {"0+2 64 100 #0", "2+2 65 80 #2"},
                  4},
        // 3/4: 4 + 4 crosses the bar line (drawn as 2 tied to 2), still one note; the next
        // bar starts inside it, so no accent there.
        EventCase{"note_over_bar_line_sounds_once",
                  score_of(3, {note(4), note(4, 6), note(4, 8)}),
                  {"0+4 64 100 #0", "4+4 65 80 #1", "8+4 67 80 #2"},
                  12},
        EventCase{"whole_bars_of_one_note",
                  score_of(4, {note(16), note(2)}),
                  {"0+16 64 100 #0", "16+2 64 100 #1"},
                  18},
        EventCase{"accent_each_bar_of_three",
                  score_of(3, {note(2), note(2), note(2), note(2), note(2), note(2), note(2)}),
                  {"0+2 64 100 #0", "2+2 64 80 #1", "4+2 64 80 #2", "6+2 64 100 #3", "8+2 64 80 #4",
                   "10+2 64 80 #5", "12+2 64 100 #6"},
                  14},
        // 6/8: two beats of three eighths, the second lighter than the bar's first.
        EventCase{"six_eight_two_beats",
                  with_unit(8, score_of(6, {note(1), note(1), note(1), note(1), note(1), note(1),
                                            note(3), note(2), note(1)})),
                  {"0+1 64 100 #0", "1+1 64 80 #1", "2+1 64 80 #2", "3+1 64 90 #3", "4+1 64 80 #4",
                   "5+1 64 80 #5", "6+3 64 100 #6", "9+2 64 90 #7", "11+1 64 80 #8"},
                  12},
        // 3/8 is one beat a bar; 2/2 two halves, the bar's first accented.
        EventCase{"three_eight_one_beat",
                  with_unit(8, score_of(3, {note(1), note(1), note(1), note(3)})),
                  {"0+1 64 100 #0", "1+1 64 80 #1", "2+1 64 80 #2", "3+3 64 100 #3"},
                  6},
        EventCase{"two_two_bars_of_eight_eighths",
                  with_unit(2, score_of(2, {note(4), note(4), note(8)})),
                  {"0+4 64 100 #0", "4+4 64 80 #1", "8+8 64 100 #2"},
                  16},
        // An upbeat of one quarter in 3/4: the bar's first beat comes after it.
        EventCase{"pickup_is_no_first_beat",
                  [] {
                    Score s = score_of(3, {note(2), note(2), note(2), note(2)});
                    s.predtakt = 2;
                    return s;
                  }(),
                  {"0+2 64 80 #0", "2+2 64 100 #1", "4+2 64 80 #2", "6+2 64 80 #3"},
                  8},
        EventCase{"bar_opening_with_rest_has_no_accent",
                  score_of(4, {note(8), rest(2), note(6)}),
                  {"0+8 64 100 #0", "10+6 64 80 #2"},
                  16},
        // A negative slot takes no time but moves the layout's bar line later: the accent
        // follows the drawn bars.
        EventCase{"bars_as_the_layout_fills_them",
                  score_of(4, {note(2), rest(-2), note(6), note(2), note(2)}),
                  {"0+2 64 100 #0", "2+6 64 80 #2", "8+2 64 80 #3", "10+2 64 100 #4"},
                  12},
        EventCase{"bar_length_seven",
                  score_of(7, {note(14), note(2)}),
                  {"0+14 64 100 #0", "14+2 64 100 #1"},
                  16},
        // |: C D |1. E :|2. F ||, 2/4: the repeat twice, each pass its own ending; the bar
        // accents stay those of the drawn bars.
        EventCase{"repeat_with_two_endings",
                  [] {
                    Score s = score_of(2, {note(2, 0), note(2, 2), note(4, 4), note(4, 6)});
                    s.elements[0].repetice = kRepeatStart;
                    s.elements[2].repetice = kRepeatEnd;
                    s.elements[2].volta = 1;
                    s.elements[3].volta = 2;
                    return s;
                  }(),
                  {"0+2 60 100 #0", "2+2 62 80 #1", "4+4 64 100 #2", "8+2 60 100 #0",
                   "10+2 62 80 #1", "12+4 65 100 #3"},
                  16},
        EventCase{"empty_score", score_of(4, {}), {}, 0}));

TEST(Events, ElementStartsForPlayingFromTheMiddle) {
  const Melody melody = note_events(score_of(4, {note(2), rest(3), Element{}, note(1)}));
  EXPECT_EQ(melody.element_starts, (std::vector<std::int64_t>{0, 2, 5, 5}));
}

TEST(Events, AnElementPlayedTwiceStartsWhereItFirstSounds) {
  Score s = score_of(4, {note(2), note(2), note(2), note(2)});
  s.elements[0].repetice = kRepeatStart;
  s.elements[1].repetice = kRepeatEnd;
  s.elements[1].volta = 1;
  s.elements[2].volta = 2;
  const Melody melody = note_events(s);
  EXPECT_EQ(melody.element_starts, (std::vector<std::int64_t>{0, 2, 6, 8}));
  EXPECT_EQ(melody.length, 10);
}

TEST(Events, BrokenScoresAreErrors) {
  EXPECT_THROW(note_events(score_of(0, {note(2)})), RenderError);
  EXPECT_THROW(note_events(score_of(4, {note(2, 300)})), SoundError);
}

struct TempoCase {
  int bpm;
  std::int64_t eighths;
  double seconds;
  std::int64_t frames;  // at 44.1 kHz
  std::int64_t micros_per_quarter;
};

class Tempos : public ::testing::TestWithParam<TempoCase> {};

TEST_P(Tempos, EighthsToTime) {
  const TempoCase& c = GetParam();
  const Tempo tempo{c.bpm};
  EXPECT_DOUBLE_EQ(tempo.seconds(c.eighths), c.seconds);
  EXPECT_EQ(tempo.frames(c.eighths, 44100), c.frames);
  EXPECT_EQ(tempo.eighths_at(c.frames, 44100), c.eighths);
  EXPECT_EQ(tempo.micros_per_quarter(), c.micros_per_quarter);
}

INSTANTIATE_TEST_SUITE_P(Table, Tempos,
                         ::testing::Values(TempoCase{100, 2, 0.6, 26460, 600000},
                                           TempoCase{120, 1, 0.25, 11025, 500000},
                                           TempoCase{60, 8, 4.0, 176400, 1000000},
                                           TempoCase{20, 8, 12.0, 529200, 3000000},
                                           TempoCase{400, 4, 0.3, 13230, 150000},
                                           TempoCase{100, 0, 0.0, 0, 600000}));

TEST(Typed, TempoAndProgram) {
  struct Case {
    const char* text;
    std::optional<int> tempo, program;
  };
  const Case cases[] = {{"100", 100, 100},
                        {" 20 ", 20, 20},
                        {"19", std::nullopt, 19},
                        {"400", 400, std::nullopt},
                        {"401", std::nullopt, std::nullopt},
                        {"1", std::nullopt, 1},
                        {"128", 128, 128},
                        {"129", 129, std::nullopt},
                        {"0", std::nullopt, std::nullopt},
                        {"", std::nullopt, std::nullopt},
                        {"+5", std::nullopt, 5},
                        {"12a", std::nullopt, std::nullopt},
                        {"1,5", std::nullopt, std::nullopt},
                        {"100,0", std::nullopt, std::nullopt},
                        {"-0", std::nullopt, std::nullopt},
                        {"1 00", std::nullopt, std::nullopt},
                        {"-100", std::nullopt, std::nullopt},
                        {"00100", 100, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(parse_tempo(c.text), c.tempo) << '"' << c.text << '"';
    EXPECT_EQ(parse_program(c.text), c.program) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace ruvy
