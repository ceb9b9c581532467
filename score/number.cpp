#include "score/number.h"

#include <charconv>
#include <string>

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

  // The fraction only decides the rounding: its first digit against 5, and whether anything
  // non-zero follows that digit.
  int first = 0;
  bool rest_nonzero = false;
  if (i < s.size()) {
    if (!is_separator(s[i], decimals)) return std::nullopt;
    ++i;
    const std::size_t start = i;
    for (; i < s.size() && is_digit(s[i]); ++i) {
      if (i == start)
        first = s[i] - '0';
      else
        rest_nonzero = rest_nonzero || s[i] != '0';
      any_nonzero = any_nonzero || s[i] != '0';
    }
    if (i == start || i != s.size()) return std::nullopt;
  }

  bool up = first > 5 || (first == 5 && (rest_nonzero || whole % 2 == 1));
  std::int64_t magnitude = whole + (up ? 1 : 0);
  n.rounded = n.minus ? -magnitude : magnitude;
  n.negative = n.minus && any_nonzero;
  return n;
}

std::optional<int> read_whole(std::string_view text, int low, int high) {
  const std::optional<Number> n = read_number(text, Decimals::None);
  if (!n || n->rounded < low || n->rounded > high) return std::nullopt;
  return static_cast<int>(n->rounded);
}

std::optional<double> read_decimal(std::string_view text) {
  if (!read_number(text, Decimals::CommaOrPoint)) return std::nullopt;
  // The form is checked: what is left is a sign, digits and at most one separator.
  std::string digits;
  for (const char c : text) {
    if (c == ',' || c == '.')
      digits += '.';
    else if (c != ' ' && c != '\t' && c != '+')
      digits += c;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace ruvy
