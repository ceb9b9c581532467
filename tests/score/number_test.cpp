/*
 * Checks how typed text is read as a number and how numbers are written back as Czech text.
 * read_number gives the rounded value, the exact value and the sign under the separators the
 * caller allows. read_whole takes a range and yields nothing outside it, while read_decimal
 * returns what it read and leaves the range to a separate contains call. The text functions write
 * a decimal comma, also inside the phrases for ranges.
 */
#include "score/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ruvy {
namespace {

// The rule as each kind of separator sees it; nullopt where the text is not a number.
struct Case {
  const char* text;
  Decimals decimals;
  // When this is empty the text must be rejected, and value and negative are not compared.
  std::optional<std::int64_t> rounded;
  double value = 0;
  // Tells whether the value is below zero, not whether a minus was typed: "-0" expects false,
  // while "-0,4" expects true although it rounds to 0.
  bool negative = false;
};

constexpr auto kNone = Decimals::None;
constexpr auto kComma = Decimals::Comma;
constexpr auto kBoth = Decimals::CommaOrPoint;
constexpr std::optional<std::int64_t> kNot = std::nullopt;

// Ties go to the even neighbour: "2,5" gives 2, "3,5" gives 4 and "-2,5" gives -2. The exact value
// is kept beside the rounded one, so a caller can still tell 2,5 from 2.
TEST(ReadNumber, Table) {
  const Case cases[] = {
      // digits and signs
      {"5", kBoth, 5, 5},
      {"+5", kBoth, 5, 5},
      {"-5", kBoth, -5, -5, true},
      {"007", kBoth, 7, 7},
      {"-0", kBoth, 0, 0},
      // spaces and tabs around, none inside
      {" 3 ", kBoth, 3, 3},
      {"\t3\t", kBoth, 3, 3},
      {" -3", kBoth, -3, -3, true},
      {"- 3", kBoth, kNot},
      {"1 000", kBoth, kNot},
      {"", kBoth, kNot},
      {"  ", kBoth, kNot},
      {"+", kBoth, kNot},
      // one sign only, no other notation
      {"--5", kBoth, kNot},
      {"+-5", kBoth, kNot},
      {"5-", kBoth, kNot},
      {"1e2", kBoth, kNot},
      {"0x5", kBoth, kNot},
      {"5x", kBoth, kNot},
      {"\xD9\xA3", kBoth, kNot},  // an Arabic-Indic three
      {"nan", kBoth, kNot},
      {"inf", kBoth, kNot},
      // separators: which ones count is the caller's
      {"2,5", kBoth, 2, 2.5},
      {"2.5", kBoth, 2, 2.5},
      {"2,5", kComma, 2, 2.5},
      {"2.5", kComma, kNot},
      {"2,5", kNone, kNot},
      {"2.5", kNone, kNot},
      {"1,2.3", kBoth, kNot},
      {".5", kBoth, kNot},
      {"5,", kBoth, kNot},
      {"5.", kBoth, kNot},
      {"100,0", kBoth, 100, 100},
      // rounding: to the nearest, ties to even
      {"3,5", kBoth, 4, 3.5},
      {"2,51", kBoth, 3, 2.51},
      {"2,49", kBoth, 2, 2.49},
      {"-2,5", kBoth, -2, -2.5, true},
      {"-3,5", kBoth, -4, -3.5, true},
      {"-0,4", kBoth, 0, -0.4, true},
      {"0,5", kBoth, 0, 0.5},
      {"1,5", kBoth, 2, 1.5},
      {"1,50000000000000000001", kBoth, 2, 1.5},
      {"32767,4", kBoth, 32767, 32767.4},
      {"32767,5", kBoth, 32768, 32767.5},
  };
  for (const Case& c : cases) {
    // The same text appears with different separator rules, so a failure has to show both to
    // identify its row.
    SCOPED_TRACE(std::string("\"") + c.text + "\" decimals " +
                 std::to_string(static_cast<int>(c.decimals)));
    const auto n = read_number(c.text, c.decimals);
    ASSERT_EQ(n.has_value(), c.rounded.has_value());
    // The ASSERT above made both sides agree, so here the text was rejected as expected and there
    // is nothing more to compare.
    if (!n) continue;
    EXPECT_EQ(n->rounded, *c.rounded);
    EXPECT_DOUBLE_EQ(n->value, c.value);
    EXPECT_EQ(n->negative, c.negative);
  }
}

TEST(ReadNumber, HugeNumbersStayOutOfEveryRange) {
  // Far past 64 bits: saturated, never wrapped round to a small or negative value.
  const auto big = read_number("123456789012345678901234567890", Decimals::None);
  ASSERT_TRUE(big);
  // Only the size is fixed, at least 2 to the 40th, so the exact saturation value may change
  // without breaking this test.
  EXPECT_GE(big->rounded, std::int64_t{1} << 40);
  EXPECT_GT(big->value, 1e29);
  const auto low = read_number("-123456789012345678901234567890", Decimals::None);
  ASSERT_TRUE(low);
  EXPECT_LE(low->rounded, -(std::int64_t{1} << 40));
  EXPECT_TRUE(low->negative);

  // 400 nines exceed the largest double, about 1.8e308, so the value becomes infinite. It is still
  // a number that was read, and the range checks have to turn it away.
  std::string digits(400, '9');
  const auto endless = read_number(digits, Decimals::None);
  ASSERT_TRUE(endless);
  EXPECT_TRUE(std::isinf(endless->value));
  EXPECT_FALSE(DecimalRange({0, 1e300}).contains(*read_decimal(digits)));
  // These ranges reach the limits of a 32-bit int, so a huge value cut down to fit, or wrapped to
  // the other sign, could land inside them.
  EXPECT_FALSE(read_whole(digits, {0, std::numeric_limits<std::int32_t>::max()}));
  EXPECT_FALSE(read_whole("-" + digits, {std::numeric_limits<std::int32_t>::min(), 0}));
}

TEST(ReadWhole, RangeAndNoSeparator) {
  constexpr WholeRange kRange{20, 400};
  // Hides the outer kNone, which is a separator rule; in this test it means that no number is
  // returned.
  constexpr std::optional<int> kNone;
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {{"100", 100},     {" 100", 100},    {"+100", 100},    {"00100", 100},
               {"20", 20},       {"400", 400},     {"19", kNone},    {"401", kNone},
               {"100,0", kNone}, {"100.0", kNone}, {"100,5", kNone}, {"-100", kNone},
               {"-0", kNone},    {"", kNone},      {"12a", kNone},   {"1 00", kNone}};
  for (const auto& c : cases) EXPECT_EQ(read_whole(c.text, kRange), c.value) << c.text;
}

// Values outside the range, such as "1,19", are still returned; only contains reports them. Both
// limits belong to the range, so "1,2" and "3" are inside.
TEST(ReadDecimal, CommaOrPointAndInclusiveRanges) {
  constexpr DecimalRange kRange{1.2, 3};
  const struct {
    const char* text;
    std::optional<double> value;
    bool in_range;
  } cases[] = {{"1,2", 1.2, true},
               {"1.2", 1.2, true},
               {"3", 3, true},
               {" 2,5 ", 2.5, true},
               {"+2,5", 2.5, true},
               {"1,19", 1.19, false},
               {"3,01", 3.01, false},
               {"-2", -2, false},
               {"2mm", std::nullopt, false},
               {"", std::nullopt, false},
               {"nan", std::nullopt, false},
               {"1e0", std::nullopt, false}};
  for (const auto& c : cases) {
    const std::optional<double> value = read_decimal(c.text);
    // An exact comparison: "1,2" must give the same double as the literal 1.2, or the check at the
    // lower limit could fail.
    EXPECT_EQ(value, c.value) << c.text;
    if (value) {
      EXPECT_EQ(kRange.contains(*value), c.in_range) << c.text;
    }
  }
}

// At most six decimals are kept, the last one rounded, so 0.1234567 becomes 0,123457. Negative
// zero loses its sign, and 1000000 is written out without an exponent.
TEST(NumberText, CzechCommaWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{3, "3"},
               {1.2, "1,2"},
               {1.5875, "1,5875"},
               {-0.5, "-0,5"},
               {0, "0"},
               {-0.0, "0"},
               {32767, "32767"},
               {-32768, "-32768"},
               {1000000, "1000000"},
               {0.1234567, "0,123457"}};
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

// Both phrasings write their limits in the same number form, so 1.2 shows a comma in each.
TEST(NumberText, RangesNameTheirLimits) {
  EXPECT_EQ(from_to_text(WholeRange{20, 400}), "od 20 do 400");
  EXPECT_EQ(span_text(WholeRange{1, 8}), "1 až 8");
  EXPECT_EQ(from_to_text(DecimalRange{1.2, 3}), "od 1,2 do 3");
  EXPECT_EQ(span_text(DecimalRange{1.2, 3}), "1,2 až 3");
}

}  // namespace
}  // namespace ruvy
