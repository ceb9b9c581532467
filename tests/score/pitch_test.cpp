#include "score/pitch.h"

#include <gtest/gtest.h>

namespace ruvy {
namespace {

// Every decoding of a pitch code, the ones below the low C and above h included: the model
// never holds them, but arithmetic on codes (a transposition's check, a step below C) meets them.
TEST(PitchCode, Decodings) {
  const struct {
    int code;
    int step, natural, octave, letter;
    bool sharp, line;
    int semitone;
    const char* name;
  } cases[] = {
      {0, 0, 0, 0, 0, false, true, 0, "C"},         {1, 0, 0, 0, 0, true, true, 1, "Cis"},
      {4, 2, 4, 0, 2, false, true, 4, "E"},         {5, 2, 4, 0, 2, true, true, 5, "Eis"},
      {6, 3, 6, 0, 3, false, false, 5, "F"},        {12, 6, 12, 0, 6, false, true, 11, "H"},
      {13, 6, 12, 0, 6, true, true, 12, "His"},     {14, 7, 14, 1, 0, false, false, 12, "c"},
      {19, 9, 18, 1, 2, true, false, 17, "eis"},    {20, 10, 20, 1, 3, false, true, 17, "f"},
      {24, 12, 24, 1, 5, false, true, 21, "a"},     {26, 13, 26, 1, 6, false, false, 23, "h"},
      {27, 13, 26, 1, 6, true, false, 24, ""},      {28, 14, 28, 2, 0, false, true, 24, ""},
      {-1, -1, -2, -1, 6, true, false, 0, ""},      {-2, -1, -2, -1, 6, false, false, -1, ""},
      {-14, -7, -14, -1, 0, false, false, -12, ""}, {-15, -8, -16, -2, 6, true, true, -12, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(staff_step(c.code), c.step);
    EXPECT_EQ(natural_of(c.code), c.natural);
    EXPECT_EQ(is_sharp(c.code), c.sharp);
    EXPECT_EQ(step_octave(c.step), c.octave);
    EXPECT_EQ(step_letter(c.step), c.letter);
    EXPECT_EQ(on_line(c.code), c.line);
    EXPECT_EQ(semitone_of(c.code), c.semitone);
    EXPECT_EQ(pitch_name(c.code), c.name);
    EXPECT_EQ(code_of_step(c.step), c.natural);
  }
}

TEST(PitchCode, NamesAndCodesBothWays) {
  for (int code = kLowestCode; code <= kHighestCode; ++code) {
    const auto back = pitch_code(pitch_name(code));
    ASSERT_TRUE(back) << code;
    EXPECT_EQ(*back, code);
  }
  for (const char* name : {"", "B", "b", "Es", "cis ", "CIS", "ci", "Ciss", "H#", "\xC3\xA9"})
    EXPECT_FALSE(pitch_code(name)) << name;
}

TEST(PitchCode, SemitonesSpelledWithSharpsOnly) {
  // Below, within and above the score's range: every semitone has one code, never a nameless
  // sharp (E, H), and its semitone comes back.
  for (int s = -24; s <= 36; ++s) {
    const int code = code_of_semitone(s);
    SCOPED_TRACE(s);
    EXPECT_EQ(semitone_of(code), s);
    if (is_sharp(code)) {
      EXPECT_NE(step_letter(staff_step(code)), 2);
      EXPECT_NE(step_letter(staff_step(code)), 6);
    }
  }
  EXPECT_EQ(kHighestSemitone, 23);
  EXPECT_EQ(kLowCMidiKey + semitone_of(pitch_code("A").value()), 69);  // A4, 440 Hz
}

}  // namespace
}  // namespace ruvy
