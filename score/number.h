#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruvy {

// The one rule for a number written by a person: the window's input boxes, the command line's
// options and a score file's delka all read their numbers here.
//
//   - Spaces and tabs around the number are ignored; none may stand inside it ("1 000", "- 5"
//     are not numbers).
//   - One optional sign, "+" or "-", directly before the first digit.
//   - At least one digit, then optionally one decimal separator followed by at least one digit
//     (".5" and "5," are not numbers). Which separators count is the caller's choice
//     (`Decimals`): none, the Czech comma, or the comma and the point alike.
//   - Nothing else: no exponent, no hexadecimal, no digits other than 0 to 9.
//   - Any number of digits is read. A value too large for 64 bits saturates (`rounded` stays
//     far outside every range the program uses, `value` becomes infinite): a huge number is
//     out of range, it never wraps round into it.
//
// What to do with a fraction is the caller's: the input boxes of the editing commands and
// delka round it (ties to even), the whole-number settings take no separator (`read_whole`),
// the decimal settings keep the value (`read_decimal`).
enum class Decimals { None, Comma, CommaOrPoint };

struct Number {
  std::int64_t rounded = 0;  // to the nearest integer, ties to even; saturates past 2^40
  double value = 0;          // the written value, sign included
  bool minus = false;        // a "-" sign was written (also for "-0")
  bool negative = false;     // the written value is below zero
};

std::optional<Number> read_number(std::string_view text, Decimals decimals);

// An inclusive range of whole numbers, the one place a setting's limits are written: the check
// and the messages that name the limits both take them from here.
struct WholeRange {
  int low = 0;
  int high = 0;
  constexpr bool contains(std::int64_t v) const { return v >= low && v <= high; }
};

// An inclusive range of decimal numbers, likewise.
struct DecimalRange {
  double low = 0;
  double high = 0;
  constexpr bool contains(double v) const { return v >= low && v <= high; }
};

// A whole number in the range, by the rule above without a decimal separator (" 100", "+5",
// "00100"); nullopt for anything else, an empty text included.
std::optional<int> read_whole(std::string_view text, WholeRange range);

// The value of a number by the rule above with a decimal comma or point ("1,2", " 2.5"); the
// range is the caller's to check (`DecimalRange::contains`).
std::optional<double> read_decimal(std::string_view text);

// A number as the program writes it for the user: Czech decimal comma, no trailing zeros
// ("1,2", "3", "-0,5"), at most six decimals.
std::string number_text(double value);

// "od LOW do HIGH" and "LOW až HIGH", for messages and help lines that name a range.
std::string from_to_text(WholeRange range);
std::string from_to_text(DecimalRange range);
std::string span_text(WholeRange range);
std::string span_text(DecimalRange range);

}  // namespace ruvy
