/*
 * Builds small scores from pitch codes, applies an edit and compares the codes, bounds, selection
 * and message that come out. The helpers notes and codes turn a list of numbers into a score and
 * back, so a case can be written as plain numbers. Larger rules run as one test body over a table
 * of cases, where a refused edit must leave the score equal to a copy taken before it. The bounds
 * min_vyska and max_vyska are state that the edits must keep in step with the notes, leaving rests
 * out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/edit.h"
#include "score/messages.h"
#include "score/reader.h"
#include "score/writer.h"

namespace ruvy {
namespace {

using Codes = std::vector<int>;

// The default delka of 2 eighths is a quarter note. The 1 in each element marks it as a note;
// tests that need a rest add it themselves with 0 in that place.
Score notes(const Codes& codes, float delka = 2) {
  Score score;
  for (int code : codes) score.elements.push_back({delka, 1, static_cast<std::int16_t>(code)});
  // Pushing elements directly does not touch the bounds, so they are computed here, before a test
  // copies the score for comparison.
  recompute_bounds(score);
  return score;
}

// Rests are included with whatever code they hold, so a rest built as {2, 0, 0} shows up as 0 in
// the list.
Codes codes(const Score& score) {
  Codes out;
  for (const Element& e : score.elements) out.push_back(e.vyska);
  return out;
}

TEST(Semitones, EveryNamedCodeHasItsSemitoneAndBack) {
  // C Cis D Dis E F Fis G Gis A Ais H c ... h: the 24 named codes, semitones 0 to 23.
  const Codes named = {0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12,
                       14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26};
  // The index in named is the semitone: named[5] is 6, so F must give semitone 5 and semitone 5
  // must give 6 again.
  for (int s = 0; s < 24; ++s) {
    EXPECT_EQ(semitone_of(named[s]), s) << prevedv(named[s]);
    EXPECT_EQ(code_of_semitone(s), named[s]) << s;
    EXPECT_FALSE(prevedv(code_of_semitone(s)).empty()) << s;
  }
  // The nameless codes sound as the natural above: Eis = F, His = c, eis = f.
  EXPECT_EQ(semitone_of(5), 5);
  // Codes 13 and 14 both sound as semitone 12, but code_of_semitone(12) gives only 14. Going from
  // code to semitone and back therefore changes the nameless codes.
  EXPECT_EQ(semitone_of(13), 12);
  EXPECT_EQ(semitone_of(19), 17);
}

struct TransposeCase {
  const char* name;
  Codes before;
  int n;
  Codes after;  // empty: refused
  // Compared only when after is empty; the applied rows leave it blank and expect no message at
  // all.
  const char* message;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes when a test fails.
void PrintTo(const TransposeCase& c, std::ostream* os) { *os << c.name; }

class SemitoneTranspose : public ::testing::TestWithParam<TransposeCase> {};

// Each row runs with a rest added as the second element. Refused rows end early, after checking
// that nothing changed; applied rows check the codes, the spelling, the interval and the bounds.
TEST_P(SemitoneTranspose, KeepsTheIntervalsWithinCToH) {
  const TransposeCase& c = GetParam();
  Score score = notes(c.before);
  // The rest holds code 0, so treating it as a note would show: a transposition by -1 would take
  // it below C and refuse the row that turns F into E.
  score.elements.insert(score.elements.begin() + 1, Element{2, 0, 0});  // a rest stays a rest
  const Score before = score;
  const EditResult r = transpose_semitones(score, c.n);
  if (c.after.empty()) {
    EXPECT_FALSE(r.applied);
    // ASSERT leaves the test when there is no message, so the dereference on the next line is
    // reached only with a value.
    ASSERT_TRUE(r.message);
    EXPECT_EQ(*r.message, c.message);
    EXPECT_EQ(score, before);
    return;
  }
  EXPECT_TRUE(r.applied);
  EXPECT_FALSE(r.message);
  Codes expected = c.after;
  expected.insert(expected.begin() + 1, 0);
  EXPECT_EQ(codes(score), expected);
  EXPECT_EQ(score.elements[1].is_note, 0);
  // This walks the row's own lists, which have no rest, so the indexes match. For E up 1, code 4
  // becomes 6 and semitone 4 becomes 5; the difference in codes is 2, which is why semitones are
  // compared.
  for (std::size_t i = 0; i < c.before.size(); ++i) {
    EXPECT_FALSE(prevedv(c.after[i]).empty()) << "nameless code " << c.after[i];
    EXPECT_EQ(semitone_of(c.after[i]) - semitone_of(c.before[i]), c.n);
  }
  // Taken from c.after and not from expected, whose 0 for the rest would lower the minimum: for
  // {4, 18} it must be 4.
  EXPECT_EQ(score.min_vyska, *std::min_element(c.after.begin(), c.after.end()));
  EXPECT_EQ(score.max_vyska, *std::max_element(c.after.begin(), c.after.end()));
}

// The last argument names each test after its row, so row names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SemitoneTranspose,
    ::testing::Values(
        // C E G +2 = D Fis A: a major triad stays major.
        TransposeCase{"major_triad_up_a_tone", {0, 4, 8}, 2, {2, 7, 10}, ""},
        // E H e +1 = F c f: never the nameless Eis, His, eis.
        TransposeCase{"sharps_of_e_and_h_are_naturals", {4, 12, 18}, 1, {6, 14, 20}, ""},
        TransposeCase{"f_down_a_semitone_is_e", {6, 20}, -1, {4, 18}, ""},
        TransposeCase{"c_down_is_h_below", {14}, -1, {12}, ""},
        TransposeCase{"an_octave", {0, 7}, 12, {14, 21}, ""},
        TransposeCase{"nameless_codes_are_spelled_again", {5, 13, 19}, 0, {6, 14, 20}, ""},
        TransposeCase{"up_to_h", {0, 12}, 12, {14, 26}, ""},
        TransposeCase{"past_h", {0, 12}, 13, {}, msg::kSemitonesTooHigh},
        TransposeCase{"down_to_c", {2, 26}, -2, {0, 24}, ""},
        TransposeCase{"below_c", {2, 26}, -3, {}, msg::kSemitonesTooLow},
        TransposeCase{"far_beyond", {8}, 40000, {}, msg::kSemitonesTooHigh}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SemitoneTranspose, TheRefusalsNameTheLimits) {
  // The leading space keeps a letter in the middle of a word from counting as the limit's name.
  EXPECT_NE(std::string(msg::kSemitonesTooLow).find(" C"), std::string::npos);
  EXPECT_NE(std::string(msg::kSemitonesTooHigh).find(" h"), std::string::npos);
  // What a transposition past each end actually says, however far past it goes.
  const struct {
    // Either the lowest or the highest note can cause the refusal: {0, 8} by -1 fails at C through
    // the 0, {8, 26} by 1 fails at h through the 26.
    Codes before;
    int n;
    const char* limit;
  } cases[] = {
      {{0, 8}, -1, " C"}, {{8, 26}, 1, " h"}, {{0, 26}, -30000, " C"}, {{0, 26}, 30000, " h"}};
  for (const auto& c : cases) {
    Score score = notes(c.before);
    const EditResult r = transpose_semitones(score, c.n);
    EXPECT_FALSE(r.applied) << c.n;
    ASSERT_TRUE(r.message) << c.n;
    EXPECT_NE(r.message->find(c.limit), std::string::npos) << c.n << ": " << *r.message;
  }
}

TEST(SemitoneTranspose, TheWrittenScoreUsesOnlyNames) {
  ReadResult read =
      nacti_text(R"(<skladba takt="3/4"><nota delka="1" vyska="E"/><nota delka="1" vyska="H"/>)"
                 R"(<nota delka="1" vyska="Dis"/></skladba>)");
  ASSERT_TRUE(read.ok());
  // E, H and Dis are codes 4, 12 and 3. One semitone up they are 6, 14 and 4, written F, c and E,
  // so two of them must skip a nameless code.
  ASSERT_TRUE(transpose_semitones_answer(read.score, "+1").applied);
  const std::string text = sestav_xml(read.score);
  for (const char* name : {"\"F\"", "\"c\"", "\"E\""})
    EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
  EXPECT_EQ(text.find("vyska=\"\""), std::string::npos) << text;
  // The answer is read like the button's.
  EXPECT_FALSE(transpose_semitones_answer(read.score, "").applied);
  // An optional equals a plain value only when it is set, so this also requires that there is a
  // message.
  EXPECT_EQ(transpose_semitones_answer(read.score, "x").message, msg::kInvalidInput);
}

TEST(SemitoneTranspose, AScoreWithoutNotesKeepsItsBounds) {
  Score score;
  score.elements = {{2, 0, 0}};
  // Having nothing to move counts as applied, not as a refusal.
  EXPECT_TRUE(transpose_semitones(score, 5).applied);
  // Minimum 50 above maximum 0 is the empty range, the same pair that remains after the last note
  // is removed.
  EXPECT_EQ(score.min_vyska, 50);
  EXPECT_EQ(score.max_vyska, 0);
}

struct StepCase {
  const char* name;
  int code;
  int direction;
  bool semitone;
  int result;      // -1: refused
  // Positive counts sharps and negative counts flats: 1 is G major, -1 F major, -7 Ces major. Rows
  // that leave it out have neither.
  int fifths = 0;  // the key signature
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class PitchStep : public ::testing::TestWithParam<StepCase> {};

// The moved note stands at index 1 beside a fixed 8, so the expected bounds are simply the smaller
// and larger of 8 and the result.
TEST_P(PitchStep, MovesOneNoteAndTheBounds) {
  const StepCase& c = GetParam();
  Score score = notes({8, c.code});
  score.tonina = static_cast<std::int8_t>(c.fifths);
  const Score before = score;
  const NoteEdit r =
      c.semitone ? semitone_note(score, 1, c.direction) : step_note(score, 1, c.direction);
  if (c.result < 0) {
    EXPECT_FALSE(r.applied);
    EXPECT_TRUE(r.message);
    // The refusal names the end it would pass.
    EXPECT_EQ(r.message, c.direction > 0 ? msg::kNoteTooHigh : msg::kNoteTooLow);
    // value_or turns an absent message into an empty string, so the check fails instead of reading
    // an empty optional.
    EXPECT_NE(r.message.value_or("").find(c.direction > 0 ? " h" : " C"), std::string::npos);
    EXPECT_EQ(score, before);
    return;
  }
  ASSERT_TRUE(r.applied);
  EXPECT_EQ(r.selection, 1u);
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ(codes(score), (Codes{8, c.result}));
  EXPECT_EQ(score.min_vyska, std::min(8, c.result));
  EXPECT_EQ(score.max_vyska, std::max(8, c.result));
}

// The key can decide whether a step fits. In Ces major, a (24) steps to h lowered to 25, but D (2)
// would step to C lowered below 0 and is refused. In Cis major, a would step to h raised past 26
// and is refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, PitchStep,
    ::testing::Values(StepCase{"e_up_a_step_is_f", 4, 1, false, 6},
                      StepCase{"h_up_a_step_is_c", 12, 1, false, 14},
                      StepCase{"fis_up_a_step_is_g", 7, 1, false, 8},
                      StepCase{"fis_down_a_step_is_e", 7, -1, false, 4},
                      StepCase{"h_top_cannot_step_up", 26, 1, false, -1},
                      StepCase{"c_bottom_cannot_step_down", 0, -1, false, -1},
                      // A step goes to the note the key gives the place.
                      StepCase{"e_up_in_g_major_is_fis", 4, 1, false, 7, 1},
                      StepCase{"g_down_in_g_major_is_fis", 8, -1, false, 7, 1},
                      StepCase{"a_up_in_f_major_is_b", 10, 1, false, 11, -1},
                      StepCase{"a_up_in_ces_major_is_b", 24, 1, false, 25, -7},
                      StepCase{"d_down_in_ces_major_ces_is_too_low", 2, -1, false, -1, -7},
                      StepCase{"a_up_in_cis_major_his_is_too_high", 24, 1, false, -1, 7},
                      StepCase{"e_up_a_semitone_is_f", 4, 1, true, 6},
                      StepCase{"f_down_a_semitone_is_e", 6, -1, true, 4},
                      StepCase{"g_up_a_semitone_is_gis", 8, 1, true, 9},
                      StepCase{"c_down_a_semitone_is_h", 14, -1, true, 12},
                      StepCase{"nameless_eis_up_is_fis", 5, 1, true, 7},
                      StepCase{"h_top_cannot_go_up", 26, 1, true, -1},
                      StepCase{"c_bottom_cannot_go_down", 0, -1, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PitchStep, ARestHasNoPitch) {
  Score score = notes({8});
  score.elements.push_back({2, 0, 0});
  const Score before = score;
  // One step up from the rest's code 0 would be within range, so this refusal can come only from
  // the element being a rest.
  EXPECT_EQ(step_note(score, 1, 1).message, msg::kNotANote);
  EXPECT_FALSE(semitone_note(score, 1, -1).applied);
  EXPECT_EQ(score, before);
}

struct DotCase {
  int before;
  int after;  // -1: refused
};

class Dot : public ::testing::TestWithParam<DotCase> {};

TEST_P(Dot, AddsOrTakesAwayHalfTheValue) {
  Score score = notes({8}, static_cast<float>(GetParam().before));
  const NoteEdit r = toggle_dot(score, 0);
  EXPECT_EQ(r.applied, GetParam().after > 0);
  // After a refusal the duration must still be the one the row started with.
  EXPECT_EQ(score.elements[0].delka, GetParam().after > 0 ? GetParam().after : GetParam().before);
  if (!r.applied) {
    EXPECT_EQ(r.message, msg::kNoDot);
  }
}

// Values are in eighths. 2, 4, 8 and 10 gain half, so 8 becomes 12; 3, 6 and 12 count as dotted
// already and lose a third, so 12 becomes 8. Half of 1 or 5 is not a whole eighth, and both are
// refused.
INSTANTIATE_TEST_SUITE_P(Table, Dot,
                         ::testing::Values(DotCase{2, 3}, DotCase{3, 2}, DotCase{4, 6},
                                           DotCase{6, 4}, DotCase{8, 12}, DotCase{12, 8},
                                           DotCase{1, -1}, DotCase{5, -1}, DotCase{10, 15}));

TEST(Duration, SetsTheEighthsOfNotesAndRests) {
  Score score = notes({8, 10});
  score.elements.push_back({2, 0, 0});
  EXPECT_TRUE(set_duration(score, 0, 3).applied);
  EXPECT_TRUE(set_duration(score, 2, 8).applied);
  // A duration of 0 is refused, and the element keeps its 2.
  EXPECT_FALSE(set_duration(score, 1, 0).applied);
  EXPECT_EQ(score.elements[0].delka, 3);
  EXPECT_EQ(score.elements[1].delka, 2);
  EXPECT_EQ(score.elements[2].delka, 8);
  // Written in quarter beats, as the file holds them.
  EXPECT_NE(sestav_xml(score).find("delka=\"1.5\""), std::string::npos) << sestav_xml(score);
}

TEST(InsertAndRemove, BeforeTheSelectionOrAtTheStart) {
  Score score = notes({8, 10});
  // The new element takes the index given and becomes the selection, pushing the old one to the
  // right.
  NoteEdit r = insert_before(score, 1, Element{2, 1, 26});
  EXPECT_EQ(r.selection, 1u);
  EXPECT_EQ(codes(score), (Codes{8, 26, 10}));
  EXPECT_EQ(score.max_vyska, 26);
  r = insert_before(score, 0, Element{1, 1, 2});
  EXPECT_EQ(r.selection, 0u);
  EXPECT_EQ(codes(score), (Codes{2, 8, 26, 10}));
  // With nothing selected, insert_before puts the element at the front, whereas insert_after puts
  // it at the end.
  r = insert_before(score, std::nullopt, Element{1, 1, 0});
  EXPECT_EQ(r.selection, 0u);
  EXPECT_EQ(codes(score), (Codes{0, 2, 8, 26, 10}));
  EXPECT_EQ(score.min_vyska, 0);
}

TEST(BlankScore, OneBarsRestInTheTimeAndKeyAskedFor) {
  struct Case {
    TimeSignature time;
    std::int8_t key;
    float rest;
    const char* written;
  };
  // The rest lasts beats * 8 / unit eighths: 3/4 and 6/8 both give 6, 2/2 gives 8. The first two
  // rows include the closing bracket, so they also require takt to be the root's only attribute.
  for (const Case& c :
       {Case{{4, 4}, 0, 8, "<skladba takt=\"4/4\">"}, Case{{3, 4}, 0, 6, "<skladba takt=\"3/4\">"},
        Case{{6, 8}, 0, 6, "<skladba takt=\"6/8\""},
        Case{{2, 2}, -2, 8, "<skladba takt=\"2/2\""}}) {
    const Score score = blank_score(c.time, c.key);
    ASSERT_EQ(score.elements.size(), 1u);
    EXPECT_EQ(score.elements[0], (Element{c.rest, 0, 0}));
    EXPECT_EQ(score.tonina, c.key);
    EXPECT_TRUE(is_blank(score));
    EXPECT_NE(sestav_xml(score).find(c.written), std::string::npos) << sestav_xml(score);
  }
  Score typed = blank_score({4, 4}, 0);
  typed.elements[0].is_note = 1;
  EXPECT_FALSE(is_blank(typed));
  // A single rest is not enough to be blank: 2 eighths do not fill the 4/4 bar, which needs 8.
  typed.elements[0] = Element{2, 0, 0};
  EXPECT_FALSE(is_blank(typed));
}

TEST(InsertAndRemove, KeepTheBoundsAndTheSelection) {
  Score score = notes({8, 10});
  NoteEdit r = insert_after(score, 0, Element{2, 1, 26});
  EXPECT_EQ(r.selection, 1u);
  EXPECT_EQ(codes(score), (Codes{8, 26, 10}));
  EXPECT_EQ(score.max_vyska, 26);

  r = insert_after(score, std::nullopt, Element{1, 1, 0});
  EXPECT_EQ(r.selection, 3u);
  EXPECT_EQ(codes(score), (Codes{8, 26, 10, 0}));
  EXPECT_EQ(score.min_vyska, 0);

  // Removing the 26 must lower the maximum to 10, so the bounds have to shrink as well as grow.
  // The selection stays at index 1, now on the element that followed.
  r = remove_element(score, 1);
  EXPECT_EQ(r.selection, 1u);
  EXPECT_EQ(codes(score), (Codes{8, 10, 0}));
  EXPECT_EQ(score.max_vyska, 10);

  r = remove_element(score, 2);  // the last one: the one before is selected
  EXPECT_EQ(r.selection, 1u);
  EXPECT_EQ(score.min_vyska, 8);

  // The first call leaves one element, the second empties the score, so there is no index left to
  // select.
  remove_element(score, 0);
  r = remove_element(score, 0);
  EXPECT_EQ(r.selection, std::nullopt);
  EXPECT_TRUE(score.elements.empty());
  EXPECT_EQ(score.min_vyska, 50);
  EXPECT_EQ(score.max_vyska, 0);
}

TEST(Bounds, ComeFromTheNotesOnly) {
  Score score = notes({6, 20});
  score.elements.push_back({2, 0, 40});  // a rest's code counts for nothing
  recompute_bounds(score);
  // If the rest counted, the maximum would be 40.
  EXPECT_EQ(score.min_vyska, 6);
  EXPECT_EQ(score.max_vyska, 20);
}

}  // namespace
}  // namespace ruvy
