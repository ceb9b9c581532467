/*
 * Checks the edits a user can make to a score: shifting its notes, changing the bar length, time
 * signature and key, and turning typed answers into those edits. The tests build a small score,
 * apply an edit and compare the returned result with the score's fields. A refused edit must leave
 * the score as it was, and a message can accompany a refusal or, as a warning, an edit that was
 * applied. The numeric answers go through the same rounding and 16-bit limits that the table of
 * answers pins down.
 */
#include "score/edit.h"

#include <gtest/gtest.h>

#include <climits>

#include "score/messages.h"
#include "score/reader.h"
#include "score/writer.h"

namespace ruvy {
namespace {

struct AnswerCase {
  const char* text;
  Answer::Kind kind;
  int value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnswerCase. Without it a failing case would be printed as raw bytes instead of its text.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, ReadAsA16BitInteger) {
  const auto& c = GetParam();
  const Answer a = read_answer(c.text);
  EXPECT_EQ(a.kind, c.kind);
  // The value is compared for numbers only, so the zeros in the table's Empty and Invalid rows are
  // fillers.
  if (c.kind == Answer::Kind::Number) {
    EXPECT_EQ(a.value, c.value);
  }
}

constexpr auto N = Answer::Kind::Number;
constexpr auto I = Answer::Kind::Invalid;

// Halves round to the even neighbour: 2,5 gives 2 but 3,5 gives 4, while 2.51 gives 3. The range
// is checked after rounding, so 32767.4 still fits as 32767, but 32767.5 becomes 32768 and is
// invalid. An empty text is Empty, yet a lone space is Invalid. Comma and point both separate
// decimals, once per number and after at least one digit.
INSTANTIATE_TEST_SUITE_P(
    Table, Answers,
    ::testing::Values(AnswerCase{"", Answer::Kind::Empty, 0}, AnswerCase{"5", N, 5},
                      AnswerCase{"+5", N, 5}, AnswerCase{"-1", N, -1}, AnswerCase{" 3 ", N, 3},
                      AnswerCase{"2,5", N, 2}, AnswerCase{"3,5", N, 4}, AnswerCase{"2.5", N, 2},
                      AnswerCase{"2.51", N, 3}, AnswerCase{"-2.5", N, -2},
                      AnswerCase{"-3.5", N, -4}, AnswerCase{"-0,4", N, 0},
                      AnswerCase{"32767", N, 32767}, AnswerCase{"32767.4", N, 32767},
                      AnswerCase{"-32768", N, -32768}, AnswerCase{"32768", I, 0},
                      AnswerCase{"32767.5", I, 0}, AnswerCase{"-32769", I, 0},
                      AnswerCase{"123456789012345678901234567890", I, 0}, AnswerCase{" ", I, 0},
                      AnswerCase{"abc", I, 0}, AnswerCase{"1e2", I, 0}, AnswerCase{"5x", I, 0},
                      AnswerCase{"--5", I, 0}, AnswerCase{"+-5", I, 0}, AnswerCase{"1,2.3", I, 0},
                      AnswerCase{"0x5", I, 0}, AnswerCase{"\xD9\xA3", I, 0}, AnswerCase{".5", I, 0},
                      AnswerCase{"- 5", I, 0}));

// Notes from E (4) to e (18), a rest and a skipped slot.
Score e_to_e() {
  // The XML comment takes up a slot of its own, so the second note is element 3, not 2.
  return nacti_text(
             "<skladba takt=\"4/4\"><nota delka=\"1\" vyska=\"E\"/><pomlka delka=\"1\"/>"
             "<!--x--><nota delka=\"1\" vyska=\"e\"/></skladba>")
      .score;
}

// Pitch codes must stay within 0 to 26. With notes at 4 and 18, a shift of 8 puts the top at 26
// and one of -4 puts the bottom at 0; a step further either way is refused. INT_MAX is there
// because adding it to 18 would overflow an int.
TEST(Transpose, RangeChecks) {
  const struct {
    int k;
    const char* message;  // nullptr: applied
  } cases[] = {{8, nullptr},
               {9, msg::kTooHigh},
               {-4, nullptr},
               {-5, msg::kTooLow},
               {0, nullptr},
               {INT_MAX, msg::kTooHigh},
               {INT_MIN, msg::kTooLow},
               {32767, msg::kTooHigh},
               {-32768, msg::kTooLow}};
  for (const auto& c : cases) {
    Score score = e_to_e();
    const Score before = score;
    const EditResult r = transpose(score, c.k);
    if (c.message) {
      EXPECT_FALSE(r.applied) << c.k;
      EXPECT_EQ(r.message, std::string(c.message)) << c.k;
      EXPECT_EQ(score, before) << c.k;
    } else {
      EXPECT_TRUE(r.applied) << c.k;
      EXPECT_FALSE(r.message) << c.k;
      EXPECT_EQ(score.min_vyska, 4 + c.k);
      EXPECT_EQ(score.max_vyska, 18 + c.k);
    }
  }
}

TEST(Transpose, ShiftsEverySlot) {
  Score score = e_to_e();
  ASSERT_TRUE(transpose(score, 8).applied);
  // The rest and the skipped slot move as well, from 0 to 8, although they have no pitch to draw.
  EXPECT_EQ(score.elements, (std::vector<Element>{{2, 1, 12}, {2, 0, 8}, {0, 0, 8}, {2, 1, 26}}));
}

// A letter spans two codes and the odd one is its sharp, so E (4) shifted by one becomes Eis (5),
// not F (6). The name has to survive writing and reading, or the note would come back with another
// code.
TEST(Transpose, NamelessSharpsAreSavedAndReadBack) {
  Score score = e_to_e();  // E and e
  ASSERT_TRUE(transpose(score, 1).applied);
  const std::string xml = sestav_xml(score);
  EXPECT_NE(xml.find("vyska=\"Eis\""), std::string::npos);
  EXPECT_NE(xml.find("vyska=\"eis\""), std::string::npos);
  const ReadResult r = nacti_text(xml);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.score.elements[0].vyska, 5);
  EXPECT_EQ(r.score.elements[3].vyska, 19);
}

// The bounds of a fresh score start at minimum 50 and maximum 0, and the range check uses them
// even when there are no notes. So 0 + 27 = 27 is too high, 50 - 51 = -1 is too low, and -50 just
// passes, leaving the minimum at 0 and the maximum at -50.
TEST(Transpose, ScoreWithoutNotesUsesItsInitialBounds) {
  Score score;
  score.elements = {{2, 0, 0}};
  EXPECT_EQ(transpose(score, 27).message, std::string(msg::kTooHigh));
  EXPECT_EQ(transpose(score, -51).message, std::string(msg::kTooLow));
  EXPECT_TRUE(transpose(score, -50).applied);
  EXPECT_EQ(score.min_vyska, 0);
  EXPECT_EQ(score.max_vyska, -50);
}

TEST(BarLength, RefusedWarnedOrApplied) {
  const struct {
    int t;
    bool applied;
    const char* message;
  } cases[] = {{0, false, msg::kInvalidInput},
               {-1, false, msg::kInvalidInput},
               {-32768, false, msg::kInvalidInput},
               {INT_MAX, false, msg::kInvalidInput},
               // The warning only where no signature can be drawn: past 32 beats.
               {33, true, msg::kOddBarLength},
               {32767, true, msg::kOddBarLength},
               {1, true, nullptr},
               {2, true, nullptr},
               {3, true, nullptr},
               {4, true, nullptr},
               {5, true, nullptr},
               {7, true, nullptr},
               {32, true, nullptr}};
  for (const auto& c : cases) {
    Score score = e_to_e();
    // Starting from 8 shows both outcomes: an applied length resets the unit to 4, a refused one
    // leaves the 8 alone.
    score.jednotka = 8;  // quarter beats again once applied
    const EditResult r = set_bar_length(score, c.t);
    EXPECT_EQ(score.jednotka, c.applied ? 4 : 8) << c.t;
    EXPECT_EQ(r.applied, c.applied) << c.t;
    EXPECT_EQ(r.message, c.message ? std::optional<std::string>(c.message) : std::nullopt) << c.t;
    EXPECT_EQ(score.takt, c.applied ? c.t : 4) << c.t;
  }
}

// The key counts sharps as positive and flats as negative. A semitone up adds seven fifths, and
// the sum is brought back by twelves: from 0 up one gives 7, hence -5, and from 5 up one gives 12,
// hence 0. Six semitones from 0 stay at 6 rather than -6.
TEST(Keys, SemitoneTranspositionMovesTheKeyStepsLeaveIt) {
  const struct {
    int from, semitones, to;
  } cases[] = {{0, 5, -1}, {0, 7, 1},    {0, 1, -5}, {0, 6, 6},  {-1, 2, 1},
               {2, -2, 0}, {-3, 12, -3}, {5, 1, 0},  {0, -1, 5}, {-7, 1, 0}};
  for (const auto& c : cases) {
    Score score;
    score.tonina = static_cast<std::int8_t>(c.from);
    score.elements = {{2, 1, 8}};  // G, with room an octave up
    recompute_bounds(score);
    ASSERT_TRUE(transpose_semitones(score, c.semitones).applied);
    EXPECT_EQ(score.tonina, c.to) << c.from << " + " << c.semitones;
  }
  // C major up a fourth is F major: A sharp is the key's B flat, drawn on the H line.
  Score score;
  score.elements = {{2, 1, 10}, {2, 1, 10}, {2, 1, 8}};  // A A G
  recompute_bounds(score);
  ASSERT_TRUE(transpose_semitones(score, 5).applied);
  EXPECT_EQ(score.tonina, -1);
  EXPECT_EQ(score.elements[0].vyska, 16);  // d: a fourth above A
  Score steps;
  steps.tonina = 2;
  steps.elements = {{2, 1, 4}};
  // Elements assigned directly do not update the bounds, which transpose checks and shifts, so
  // they are recomputed first.
  recompute_bounds(steps);
  ASSERT_TRUE(transpose(steps, 2).applied);
  EXPECT_EQ(steps.tonina, 2);
}

TEST(Keys, TypedAnswers) {
  Score score;
  score.elements = {{2, 1, 4}};
  EXPECT_TRUE(key_answer(score, "Es").applied);
  EXPECT_EQ(score.tonina, -3);
  EXPECT_TRUE(key_answer(score, " C ").applied);
  EXPECT_EQ(score.tonina, 0);
  const EditResult bad = key_answer(score, "es-moll");
  EXPECT_FALSE(bad.applied);
  EXPECT_EQ(bad.message, msg::kBadKey + std::string("es-moll"));
  // A blank answer changes nothing and gives no message, unlike an unknown key name, whose message
  // repeats what was typed.
  const EditResult blank = key_answer(score, "");
  EXPECT_FALSE(blank.applied);
  EXPECT_FALSE(blank.message);
  EXPECT_EQ(score.tonina, 0);
}

// More than 32 beats is accepted with a warning over quarters (40/4) but refused over eighths
// (33/8). Refused answers leave the 4/4 that the score began with.
TEST(TimeSignature, TypedAnswers) {
  const struct {
    const char* answer;
    bool applied;
    int beats, unit;
    bool warned;
  } cases[] = {
      {"6/8", true, 6, 8, false},   {" 12/8 ", true, 12, 8, false}, {"2/2", true, 2, 2, false},
      {"3/4", true, 3, 4, false},   {"32/2", true, 32, 2, false},   {"40/4", true, 40, 4, true},
      {"33/8", false, 4, 4, false}, {"6/16", false, 4, 4, false},   {"0/8", false, 4, 4, false},
      {"6", false, 4, 4, false},    {"x/8", false, 4, 4, false}};
  for (const auto& c : cases) {
    Score score = e_to_e();
    const EditResult r = time_signature_answer(score, c.answer);
    EXPECT_EQ(r.applied, c.applied) << c.answer;
    EXPECT_EQ(score.takt, c.beats) << c.answer;
    EXPECT_EQ(score.jednotka, c.unit) << c.answer;
    if (!c.applied) {
      const std::string answer(c.answer);
      EXPECT_EQ(r.message, std::string(msg::kBadTimeSignature) + answer) << c.answer;
    } else {
      EXPECT_EQ(r.message.has_value(), c.warned) << c.answer;
    }
  }
  Score score = e_to_e();
  // Spaces alone count as no answer here, whereas the bar length and transposition answers treat
  // them as invalid input.
  const EditResult blank = time_signature_answer(score, "  ");
  EXPECT_FALSE(blank.applied);
  EXPECT_FALSE(blank.message);
}

TEST(Answers, CommandsOnTypedAnswers) {
  Score score = e_to_e();
  const Score before = score;

  EditResult r = transpose_answer(score, "");
  EXPECT_FALSE(r.applied);
  EXPECT_FALSE(r.message);
  r = bar_length_answer(score, "");
  EXPECT_FALSE(r.applied);
  EXPECT_FALSE(r.message);
  for (const char* bad : {"abc", "40000", " "}) {
    EXPECT_EQ(transpose_answer(score, bad).message, std::string(msg::kInvalidInput)) << bad;
    EXPECT_EQ(bar_length_answer(score, bad).message, std::string(msg::kInvalidInput)) << bad;
  }
  // This parses as a number but rounds to 0, which is then refused as a bar length.
  EXPECT_EQ(bar_length_answer(score, "0,4").message, std::string(msg::kInvalidInput));
  // One comparison covers all the refusals above, so it has to come before the edits that are
  // applied.
  EXPECT_EQ(score, before);

  EXPECT_TRUE(transpose_answer(score, "+2,5").applied);  // ties to even: 2
  EXPECT_EQ(score.min_vyska, 6);
  EXPECT_TRUE(bar_length_answer(score, "3.4").applied);
  EXPECT_EQ(score.takt, 3);
}

}  // namespace
}  // namespace ruvy
