#include "score/number.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ruvy {

namespace {

constexpr std::int64_t kSaturated = std::int64_t{1} << 40;

bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_separator(char c, Decimals decimals) {
  switch (decimals) {
    case Decimals::None:
      return false;
    case Decimals::Comma:
      return c == ',';
    case Decimals::CommaOrPoint:
      return c == ',' || c == '.';
  }
  return false;
}

// The value of digits with a point, as checked by read_number.
double decimal_value(std::string_view whole, std::string_view fraction) {
  std::string text(whole);
  if (!fraction.empty()) text += '.' + std::string(fraction);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
  return value;
}

}  // namespace

std::optional<Number> read_number(std::string_view s, Decimals decimals) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);

  Number n;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    n.minus = s.front() == '-';
    s.remove_prefix(1);
  }

  std::size_t i = 0;
  std::int64_t whole = 0;
  bool any_nonzero = false;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    if (whole < kSaturated) whole = whole * 10 + (s[i] - '0');
    any_nonzero = any_nonzero || s[i] != '0';
  }
  if (i == 0) return std::nullopt;
  const std::string_view whole_digits = s.substr(0, i);

  // For the rounding the fraction counts only as its first digit against 5 and whether
  // anything non-zero follows that digit.
  int first = 0;
  bool rest_nonzero = false;
  std::string_view fraction_digits;
  if (i < s.size()) {
    if (!is_separator(s[i], decimals)) return std::nullopt;
    ++i;
    const std::size_t start = i;
    for (; i < s.size() && is_digit(s[i]); ++i) {
      if (i == start)
        first = s[i] - '0';
      else
        rest_nonzero = rest_nonzero || s[i] != '0';
    }
    if (i == start || i != s.size()) return std::nullopt;
    fraction_digits = s.substr(start);
  }

  any_nonzero = any_nonzero || first != 0 || rest_nonzero;
  const bool up = first > 5 || (first == 5 && (rest_nonzero || whole % 2 == 1));
  const std::int64_t magnitude = whole + (up ? 1 : 0);
  n.rounded = n.minus ? -magnitude : magnitude;
  n.negative = n.minus && any_nonzero;
  const double value = decimal_value(whole_digits, fraction_digits);
  n.value = n.minus ? -value : value;
  return n;
}

std::optional<int> read_whole(std::string_view text, WholeRange range) {
  const auto n = read_number(text, Decimals::None);
  if (!n || !range.contains(n->rounded)) return std::nullopt;
  return static_cast<int>(n->rounded);
}

std::optional<double> read_decimal(std::string_view text) {
  const auto n = read_number(text, Decimals::CommaOrPoint);
  if (!n) return std::nullopt;
  return n->value;
}

std::string number_text(double value) {
  if (!std::isfinite(value)) return value < 0 ? "-∞" : "∞";
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (const auto point = text.find('.'); point != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.')
      text.pop_back();
    else
      text[point] = ',';
  }
  if (text == "-0") text = "0";
  return text;
}

std::string from_to_text(WholeRange range) {
  return "od " + number_text(static_cast<double>(range.low)) + " do " +
         number_text(static_cast<double>(range.high));
}

std::string from_to_text(DecimalRange range) {
  return "od " + number_text(range.low) + " do " + number_text(range.high);
}

std::string span_text(WholeRange range) {
  return number_text(static_cast<double>(range.low)) + " až " +
         number_text(static_cast<double>(range.high));
}

std::string span_text(DecimalRange range) {
  return number_text(range.low) + " až " + number_text(range.high);
}

}  // namespace ruvy
