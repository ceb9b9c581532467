#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ruvy {

// A decimal number as typed by a person: optional spaces around, an optional sign, digits, and
// optionally one decimal separator followed by digits.
struct Number {
  std::int64_t rounded = 0;  // to the nearest integer, ties to even; saturates far outside 16 bits
  bool minus = false;        // a "-" sign was written
  bool negative = false;     // the written value is below zero
};

enum class Decimals { None, Comma, CommaOrPoint };

std::optional<Number> read_number(std::string_view text, Decimals decimals);

// A whole number from low to high, read as above without a decimal separator (" 100", "+5").
std::optional<int> read_whole(std::string_view text, int low, int high);
// The value of a number read as above with a decimal comma or point ("1,2", " 2.5").
std::optional<double> read_decimal(std::string_view text);

}  // namespace ruvy
