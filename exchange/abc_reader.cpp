/*
 * Turns a tune in ABC notation into a score of one voice, measured in whole eighths, and reports
 * what had to be dropped. The text is made UTF-8 and split into lines, the wanted tune is found by
 * its X: line, and its lines go in order to one reader: fields until K:, then music and words.
 * Within a music line each token moves an index on, and a note stays pending until the next token
 * settles its length and tie; only then does it become an element. What the score cannot hold at
 * all is thrown as a refusal and comes back as an error with its line, while smaller losses are
 * flagged and gathered into one message. The accidentals of the bar, the tie, the chord symbol and
 * the repeat state are shared between the tokens, so the order of the steps matters.
 */
#include "exchange/abc_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>
#include <vector>

#include "exchange/messages.h"
#include "score/chord.h"
#include "score/edit.h"
#include "score/number.h"
#include "score/reasons.h"
#include "score/spelling.h"

namespace ruvy::exchange {

namespace {

// Larger numbers in a length, a meter or a tempo are no music: they saturate here, far beyond
// every limit the score has, so they are refused as too long rather than wrapping round.
constexpr std::int64_t kNumberCap = std::int64_t{1} << 24;

// Thrown inside the reader; the top adds the line it happened on.
struct Refusal {
  std::string reason;
};

// Plain ASCII tests that do not depend on the locale and take any char, negative ones from UTF-8
// bytes included.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (is_blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool is_blank_line(std::string_view s) { return trim(s).empty(); }

// Moves i past the whole run of digits even when the value has reached the cap, so the caller goes
// on after the number. The cap also keeps v * 10 far from overflow. With no digit at i it returns
// 0 and leaves i alone.
std::int64_t read_digits(std::string_view s, std::size_t& i) {
  std::int64_t v = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) v = std::min(kNumberCap, v * 10 + (s[i] - '0'));
  return v;
}

// A fraction of a whole note, kept reduced.
struct Fraction {
  std::int64_t num = 0;
  std::int64_t den = 1;
  // std::gcd is never negative, so the sign stays in the parts. Only 0/0 has a gcd of 0, and it
  // becomes 0/1 rather than a division by zero.
  static Fraction of(std::int64_t n, std::int64_t d) {
    const std::int64_t g = std::gcd(n, d);
    return g == 0 ? Fraction{0, 1} : Fraction{n / g, d / g};
  }
  friend Fraction operator*(Fraction a, Fraction b) {
    // Reduced crosswise before multiplying, so that the products stay small: 3/8 times 4/3 becomes
    // 1/1 times 1/2, which is 1/2.
    const Fraction x = of(a.num, b.den), y = of(b.num, a.den);
    return of(x.num * y.num, x.den * y.den);
  }
  friend Fraction operator+(Fraction a, Fraction b) {
    // Over the product of the denominators, then reduced: 1/4 + 1/8 is 12/32, so 3/8.
    return of(a.num * b.den + b.num * a.den, a.den * b.den);
  }
  double value() const { return static_cast<double>(num) / static_cast<double>(den); }
};

// "3/8", "1/4", "1", "2+3/8": a sum of numerators over one denominator, or nothing.
std::optional<Fraction> read_fraction(std::string_view text) {
  text = trim(text);
  std::size_t i = 0;
  std::int64_t num = 0;
  bool any = false;
  // Brackets may go round the numerators, as in "(2+3)/8"; once opened they must be closed before
  // the slash.
  const bool bracket = i < text.size() && text[i] == '(';
  if (bracket) ++i;
  for (;;) {
    if (i >= text.size() || !is_digit(text[i])) return std::nullopt;
    num = std::min(kNumberCap, num + read_digits(text, i));
    any = true;
    if (i < text.size() && text[i] == '+') {
      ++i;
      continue;
    }
    break;
  }
  if (bracket) {
    if (i >= text.size() || text[i] != ')') return std::nullopt;
    ++i;
  }
  std::int64_t den = 1;
  if (i < text.size() && text[i] == '/') {
    ++i;
    if (i >= text.size() || !is_digit(text[i])) return std::nullopt;
    den = read_digits(text, i);
  }
  // The whole text must have been used, and neither part may be zero: callers divide by the result
  // and take it as a positive length.
  if (!any || i != text.size() || den == 0 || num == 0) return std::nullopt;
  return Fraction::of(num, den);
}

// What the melody leaves out, in the order the message lists it.
enum class LeftOut : std::size_t {
  tunes,
  fields,
  words_after,
  verses,
  decorations,
  grace_notes,
  slurs,
  annotations,
  unknown_chords,
  tied_syllables,
  key_changes,
  tempo,
  clef,
  symbols,
  count
};
// Indexed by LeftOut, so the two lists must keep the same order. A value added there without a
// name here still compiles and leaves a null pointer at the end.
constexpr std::array<const char*, static_cast<std::size_t>(LeftOut::count)> kLeftOutNames = {
    "další písně",
    "další údaje záhlaví",
    "text pod písní (W:)",
    "další sloky textu",
    "ozdoby",
    "přírazy",
    "legatové obloučky",
    "poznámky nad notami",
    "akordy, které tabulka akordů nezná",
    "slabiky pod prodlouženou notou",
    "změny předznamenání",
    "změny tempa",
    "jiný než houslový klíč",
    "neznámé znaky",
};

// Neither '|' nor ':' is in the set, so a music line that opens with "|:" or "::" is not taken for
// a field. The "+" stands for "+:", which continues a field.
constexpr std::string_view kFieldLetters = "ABCDFGHIKLMmNOPQRrSsTUVWwXZ+";

// A field line: a letter of the field set and a colon.
bool is_field(std::string_view line) {
  return line.size() >= 2 && line[1] == ':' &&
         kFieldLetters.find(line[0]) != std::string_view::npos;
}

// The text is a view into the buffer given to split_lines, which must outlive the line. Numbers
// start at 1 and count from the top of the file, for use in error messages.
struct Line {
  std::string_view text;
  int number = 0;
};

// "\r\n", "\n" and a lone "\r" each end a line. A line break at the very end of the text adds no
// empty line after it.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  int number = 1;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    lines.push_back({line, number++});
    if (end == std::string_view::npos) break;
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Text up to a comment's "%" ("\%" is a percent sign).
std::string without_comment(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (s[i] == '%') break;
    out += s[i];
  }
  return out;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The number of bytes that follow the lead byte; 4 marks a byte that cannot begin a character.
    const std::size_t n = c < 0x80             ? 0
                          : (c & 0xE0) == 0xC0 ? 1
                          : (c & 0xF0) == 0xE0 ? 2
                          : (c & 0xF8) == 0xF0 ? 3
                                               : 4;
    // For a character of several bytes its last index, i + n, must lie inside the text, so a
    // sequence cut off at the end is invalid. A plain ASCII byte passes always.
    if (n == 4 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// Old tune books are in Latin-1; the standard's default is UTF-8.
std::string as_utf8(std::string_view s) {
  // The text is judged as a whole: a single invalid sequence makes every byte count as Latin-1,
  // since a file is taken to have one encoding.
  if (valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // A Latin-1 byte is its own code point and takes two bytes: 0xE9 (é) gives 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Writes one code point in as few bytes as it needs: U+010D is 0xC4 0x8D. The caller keeps
// surrogates out, as they have no UTF-8 form.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The standard's escapes in texts: accents by mnemonic (\'e, \vc, \ou), \uXXXX, and \\.
std::string text_of(std::string_view s) {
  struct Mnemonic {
    char mark;
    char letter;
    std::uint32_t cp;
  };
  static constexpr Mnemonic kMnemonics[] = {
      {'\'', 'a', 0xE1}, {'\'', 'e', 0xE9}, {'\'', 'i', 0xED}, {'\'', 'o', 0xF3}, {'\'', 'u', 0xFA},
      {'\'', 'y', 0xFD}, {'\'', 'A', 0xC1}, {'\'', 'E', 0xC9}, {'\'', 'I', 0xCD}, {'\'', 'O', 0xD3},
      {'\'', 'U', 0xDA}, {'\'', 'Y', 0xDD}, {'v', 'c', 0x10D}, {'v', 'd', 0x10F}, {'v', 'e', 0x11B},
      {'v', 'n', 0x148}, {'v', 'r', 0x159}, {'v', 's', 0x161}, {'v', 't', 0x165}, {'v', 'z', 0x17E},
      {'v', 'C', 0x10C}, {'v', 'D', 0x10E}, {'v', 'E', 0x11A}, {'v', 'N', 0x147}, {'v', 'R', 0x158},
      {'v', 'S', 0x160}, {'v', 'T', 0x164}, {'v', 'Z', 0x17D}, {'o', 'u', 0x16F}, {'o', 'U', 0x16E},
      {'"', 'a', 0xE4},  {'"', 'o', 0xF6},  {'"', 'u', 0xFC},  {'"', 'A', 0xC4},  {'"', 'O', 0xD6},
      {'"', 'U', 0xDC},  {'s', 's', 0xDF}};
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is copied.
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    if (s[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    // Needs all four hex digits inside the text; otherwise the sequence is tried as a mnemonic and
    // at last copied as it stands.
    if (s[i + 1] == 'u' && i + 5 < s.size() + 0 &&
        std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                    s.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      const std::uint32_t cp =
          static_cast<std::uint32_t>(std::stoul(std::string(s.substr(i + 2, 4)), nullptr, 16));
      // U+0000 and the surrogates are not turned into text; their escape stays as written.
      if (cp != 0 && (cp < 0xD800 || cp > 0xDFFF)) {
        append_utf8(out, cp);
        // With the loop's own step this passes the six characters of the escape.
        i += 5;
        continue;
      }
    }
    if (i + 2 < s.size()) {
      const auto m = std::find_if(
          std::begin(kMnemonics), std::end(kMnemonics),
          [&](const Mnemonic& x) { return x.mark == s[i + 1] && x.letter == s[i + 2]; });
      if (m != std::end(kMnemonics)) {
        append_utf8(out, m->cp);
        i += 2;
        continue;
      }
    }
    // An unknown escape keeps its backslash, and the characters after it are read as usual.
    out += s[i];
  }
  return out;
}

// A key as fifths of its major, with the letters it alters, from K:'s text.
struct Key {
  // The mode is already folded in: A minor is 0 fifths, like C major. The alters start as those of
  // the fifths, and explicit accidentals overwrite them letter by letter.
  int fifths = 0;
  std::array<int, 7> alters{};  // by letter, C to B
  bool explicit_accidentals = false;
  bool other_clef = false;
};

std::array<int, 7> alters_of(int fifths) {
  std::array<int, 7> a{};
  for (int letter = 0; letter < 7; ++letter)
    a[static_cast<std::size_t>(letter)] = key_alter(fifths, letter);
  return a;
}

// Setting bit 0x20 folds the case, so 'C' and 'c' both give 0. The order from C to B is the one
// the key's alters and the steps of a note are counted in; anything but a letter from A to G gives
// -1.
int letter_index(char c) {
  switch (c | 0x20) {
    case 'c':
      return 0;
    case 'd':
      return 1;
    case 'e':
      return 2;
    case 'f':
      return 3;
    case 'g':
      return 4;
    case 'a':
      return 5;
    case 'b':
      return 6;
    default:
      return -1;
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for a negative char, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads the tonic, its mode and then the remaining words one at a time. No text at all, or "none",
// is a key without accidentals; a word it does not know gives nothing, and the caller refuses the
// tune.
std::optional<Key> read_key(std::string_view text) {
  text = trim(text);
  Key key;
  std::istringstream words{std::string(text)};
  std::vector<std::string> tokens;
  for (std::string w; words >> w;) tokens.push_back(w);
  std::size_t t = 0;
  if (tokens.empty() || lower(tokens[0]) == "none") {
    if (!tokens.empty()) ++t;
  } else {
    const std::string& tonic = tokens[0];
    constexpr int kLetterFifths[7] = {0, 2, 4, -1, 1, 3, 5};  // C D E F G A B
    const int letter = letter_index(tonic[0]);
    // The tonic must be a capital, so a setting such as "clef=bass" in first place is not read as
    // the key of C.
    if (letter < 0 || tonic[0] != std::toupper(static_cast<unsigned char>(tonic[0])))
      return std::nullopt;
    int fifths = kLetterFifths[letter];
    std::size_t i = 1;
    if (i < tonic.size() && tonic[i] == '#')
      fifths += 7, ++i;
    else if (i < tonic.size() && tonic[i] == 'b')
      fifths -= 7, ++i;
    // The mode follows the tonic, joined or as the next word; three letters are enough.
    std::string mode = lower(std::string_view(tonic).substr(i));
    // A joined mode and a separate one end up in the same string: "Amin" and "A minor" both give
    // -3. If the next word is no mode it is left for the loop over the settings below, as in "C
    // treble".
    ++t;
    if (mode.empty() && t < tokens.size()) {
      const std::string next = lower(tokens[t]);
      static constexpr std::string_view kModes[] = {"maj", "ion", "min", "aeo", "mix",
                                                    "dor", "phr", "lyd", "loc", "m"};
      for (const std::string_view m : kModes) {
        // A bare "m" must match the whole word; as a prefix it would swallow settings such as
        // "middle=b".
        if (next.starts_with(m) && (m != "m" || next == "m")) {
          mode = next;
          ++t;
          break;
        }
      }
    }
    struct Mode {
      std::string_view name;
      int shift;
    };
    static constexpr Mode kModes[] = {{"maj", 0},  {"ion", 0},  {"min", -3},
                                      {"aeo", -3}, {"mix", -1}, {"dor", -2},
                                      {"phr", -4}, {"lyd", 1},  {"loc", -5}};
    int shift = 0;
    if (mode == "m") {
      shift = -3;
    } else if (!mode.empty()) {
      const auto found = std::find_if(std::begin(kModes), std::end(kModes),
                                      [&](const Mode& m) { return mode.starts_with(m.name); });
      if (found == std::end(kModes)) return std::nullopt;
      shift = found->shift;
    }
    // Tonic and mode add up on the circle of fifths: F#m is -1 + 7 - 3 = 3 sharps, Ddor is 2 - 2 =
    // 0.
    fifths += shift;
    if (fifths < kMinFifths || fifths > kMaxFifths) return std::nullopt;
    key.fifths = fifths;
  }
  key.alters = alters_of(key.fifths);
  // Then explicit accidentals (^f _b =c), a clef and other settings.
  for (; t < tokens.size(); ++t) {
    const std::string& w = tokens[t];
    const std::string l = lower(w);
    // The harmless spellings must be tested before the general prefixes below, or "clef=treble"
    // and "middle=b" would be reported as another clef.
    if (l == "treble" || l == "clef=treble" || l == "clef=g" || l == "clef=treble2" ||
        l.starts_with("stafflines") || l.starts_with("middle=b") || l == "exp") {
      continue;
    }
    if (l.starts_with("clef=") || l == "bass" || l == "alto" || l == "tenor" || l == "perc" ||
        l.starts_with("middle=") || l.starts_with("transpose=") || l.starts_with("octave=") ||
        l.starts_with("t=")) {
      key.other_clef = true;
      continue;
    }
    std::size_t i = 0;
    int alter = 0;
    if (w[0] == '^')
      alter = 1;
    else if (w[0] == '_')
      alter = -1;
    else if (w[0] != '=')
      return std::nullopt;
    ++i;
    // A doubled sign is a double sharp or flat: "__b" gives -2. The natural sign does not double,
    // so "==c" fails the length check that follows.
    if (i < w.size() && w[i] == w[0] && w[0] != '=') alter *= 2, ++i;
    if (i + 1 != w.size() || letter_index(w[i]) < 0) return std::nullopt;
    // Stored by letter, so it holds in every octave, whichever case the letter has.
    key.alters[static_cast<std::size_t>(letter_index(w[i]))] = alter;
    key.explicit_accidentals = true;
  }
  return key;
}

// The meter M: gives, as a time signature the score holds.
struct Meter {
  // The written beats and unit are kept beside the reduced value: 6/8 stays 6/8 here, while its
  // value is 3/4. The value only serves to pick a default unit length.
  TimeSignature time;
  Fraction value;  // of a whole note
};

// Returns nothing for a meter the score cannot hold and puts the reason for the refusal in `why`,
// on every such path.
std::optional<Meter> read_meter(std::string_view text, std::string& why) {
  text = trim(text);
  if (text == "C") return Meter{{4, 4}, {1, 1}};
  if (text == "C|") return Meter{{2, 2}, {1, 1}};
  if (lower(text) == "none" || text.empty()) {
    why = "volný takt (M:none)";
    return std::nullopt;
  }
  const auto slash = text.find('/');
  // Used as a check of the form only. It also accepts a plain number, which is why the slash is
  // asked for separately.
  const auto f = read_fraction(text);
  if (!f || slash == std::string_view::npos) {
    why = "taktové označení M:" + std::string(text);
    return std::nullopt;
  }
  // The written numbers, before any reduction: 6/8 is not 3/4.
  std::string_view num = trim(text.substr(0, slash)), den = trim(text.substr(slash + 1));
  std::int64_t beats = 0;
  std::size_t i = 0;
  // read_fraction has made sure that an opening bracket has its closing one just before the slash,
  // so both ends can be cut.
  if (!num.empty() && num.front() == '(') num = num.substr(1, num.size() - 2);
  while (i < num.size()) {
    // Adds up a composite meter: "(2+3)/8" gives 5, and read_time_signature is asked for "5/8".
    beats = std::min(kNumberCap, beats + read_digits(num, i));
    if (i < num.size()) ++i;  // the "+"
  }
  const std::string signature = std::to_string(beats) + "/" + std::string(den);
  const auto time = read_time_signature(signature);
  if (!time) {
    why = "taktové označení M:" + std::string(text) + ", které partitura nepojme";
    return std::nullopt;
  }
  return Meter{*time, Fraction::of(beats, time->unit)};
}

// A chord symbol in ABC's spelling ("Am", "Bb7", "D/F#") as the Czech table writes it.
std::optional<std::string> czech_chord(std::string_view text) {
  // Takes a capital letter with an optional # or b and moves i past it. The result is a semitone
  // from 0 to 11: Cb is 0 - 1 + 12 = 11. Since only the semitone is kept, C# and Db end up with
  // the same root name.
  const auto root = [](std::string_view s, std::size_t& i) -> std::optional<int> {
    if (i >= s.size()) return std::nullopt;
    const int letter = letter_index(s[i]);
    if (letter < 0 || s[i] != std::toupper(static_cast<unsigned char>(s[i]))) return std::nullopt;
    int semitone = natural_semitone(letter);
    ++i;
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) semitone += s[i++] == '#' ? 1 : -1;
    return (semitone + 12) % 12;
  };
  std::size_t i = 0;
  const auto r = root(text, i);
  if (!r) return std::nullopt;
  const auto slash = text.find('/', i);
  std::string quality(
      text.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i));
  static constexpr std::pair<std::string_view, std::string_view> kQualities[] = {
      {"min", "mi"}, {"min7", "mi7"}, {"min6", "mi6"}, {"M7", "maj7"}, {"Maj7", "maj7"},
      {"aug", "+"},  {"sus", "sus4"}, {"o", "dim"},    {"°", "dim"},   {"M", ""},
      {"maj", ""},   {"-", "mi"},     {"-7", "mi7"}};
  // The loop may run on after a match, because no replacement is itself a spelling on the left of
  // the table.
  for (const auto& [abc, czech] : kQualities)
    if (quality == abc) quality = std::string(czech);
  std::string written = std::string(chord_root_name(*r)) + quality;
  if (slash != std::string_view::npos) {
    std::size_t j = slash + 1;
    const auto bass = root(text, j);
    // Nothing may follow the bass note; the chord then counts as unknown.
    if (!bass || j != text.size()) return std::nullopt;
    written += "/" + std::string(chord_root_name(*bass));
  }
  const auto chord = parse_chord(written);
  if (!chord) return std::nullopt;
  return chord_text(*chord);
}

// A note not yet ended: broken rhythm and ties still change it.
struct Pending {
  // The length stays an exact fraction here, since a broken rhythm may still change it; it is
  // turned into eighths in flush(). `line` is where the note was written, for an error found only
  // later. `extends` is an index and not a pointer, because the vector of elements grows.
  bool active = false;
  bool note = false;
  std::int16_t vyska = 0;
  int semitone = 0;
  int step = 0;
  Fraction length;  // of a whole note
  bool tie = false;
  int line = 0;
  std::optional<std::size_t> extends;  // a tied note's continuation: the element it lengthens
};

// The note the last one was tied from, until the next note says whether it goes on.
struct TieFrom {
  // `step` lets the next note inherit the accidental, and `semitone` decides whether the two are
  // joined into one element.
  bool active = false;
  std::size_t element = 0;
  int semitone = 0;
  int step = 0;
};

// A music line's notes, for its words: the element and the bar of each.
struct Slot {
  // Rests get no slot, so syllables pass over them. `bar` lets a "|" in the words find the next
  // bar.
  std::size_t element = 0;
  int bar = 0;
  bool tied_on = false;  // the continuation of a tied note: a slot for words, not an element
};

// Holds the state of one tune and writes straight into the result it was given, which must outlive
// it. Call header_field until in_body() is true, then body_field and music line by line, and
// finish() once at the end. A method may throw Refusal; line() then tells where, and the
// half-filled result must be thrown away.
class TuneReader {
 public:
  explicit TuneReader(ReadResult& out) : out_(out) {}

  void header_field(char letter, std::string_view value, int line) {
    line_ = line;
    value = trim(value);
    switch (letter) {
      case 'X':
        return;
      case 'T':
        if (!title_seen_) {
          out_.score.nazev = text_of(value);
          title_seen_ = true;
        } else {
          // The first title is kept; a further T: is reported among the fields left out.
          leave_field('T');
        }
        return;
      case 'C':
        if (!out_.score.autor.empty()) out_.score.autor += ", ";
        out_.score.autor += text_of(value);
        return;
      case 'M':
        return set_meter(value, true);
      case 'L':
        return set_unit(value);
      case 'Q':
        return set_tempo(value);
      case 'K':
        // K: closes the header: from here on the caller sends fields to body_field, and music may
        // follow.
        set_key(value, true);
        in_body_ = true;
        return;
      case 'V':
        return voice(value);
      case 'W':
        leave_out(LeftOut::words_after);
        return;
      case 'I':
      case 'U':
        return;
      default:
        leave_field(letter);
    }
  }

  bool in_body() const { return in_body_; }

  void body_field(char letter, std::string_view value, int line) {
    line_ = line;
    value = trim(value);
    switch (letter) {
      case 'w':
        return words(value);
      case '+':
        // A "+:" line continues the words if no music has come since them; after anything else it
        // is ignored.
        if (continuing_words_) return words(value, true);
        return;
      case 'K':
        return set_key(value, false);
      case 'M':
        return set_meter(value, false);
      case 'L':
        return set_unit(value);
      case 'Q':
        return set_tempo(value);
      case 'V':
        return voice(value);
      case 'W':
        leave_out(LeftOut::words_after);
        return;
      case 'I':
      case 'U':
      case 'r':
        return;
      default:
        leave_field(letter);
    }
  }

  // One line of music; `continues` when it ended with "\", so the next one belongs to it.
  void music(std::string_view text, int line, bool continued_from_before) {
    line_ = line;
    if (!continued_from_before) {
      flush();  // the last note of the line before belongs to that line's words
      // Cleared after the flush, which still adds a slot for the old line's last note. The other
      // way round, that note would take the first syllable of the new line.
      slots_.clear();
      words_taken_ = false;
    }
    continuing_words_ = false;
    const std::string s = without_comment(text);
    std::size_t i = 0;
    while (i < s.size()) i = token(s, i);
  }

  // After the last line of the tune.
  void finish() {
    // The last note of the tune has no token after it to end it, and the checks below need it
    // among the elements.
    flush();
    if (volta_ == 1) throw Refusal{"první konec nekončí repeticí :|"};
    Score& score = out_.score;
    if (score.elements.empty()) throw Refusal{"píseň nemá žádné noty"};
    // Without any M: the score is in 4/4.
    if (!meter_seen_) {
      score.takt = 4;
      score.jednotka = 4;
    }
    // Comes last, when the elements and the meter no longer change.
    recompute_bounds(score);
  }

  // Joins the names of everything flagged, in the order of LeftOut, with the field letters and the
  // unknown chords in brackets. It is empty when nothing was dropped, and the caller then adds no
  // message.
  std::string left_out_message() const {
    std::string list;
    for (std::size_t i = 0; i < left_out_.size(); ++i) {
      if (!left_out_[i]) continue;
      if (!list.empty()) list += ", ";
      list += kLeftOutNames[i];
      if (i == static_cast<std::size_t>(LeftOut::fields) && !fields_.empty()) {
        list += " (";
        for (std::size_t k = 0; k < fields_.size(); ++k)
          list += (k ? ", " : "") + std::string(1, fields_[k]) + ":";
        list += ")";
      }
      if (i == static_cast<std::size_t>(LeftOut::unknown_chords)) {
        list += " (";
        for (std::size_t k = 0; k < unknown_chords_.size(); ++k)
          list += (k ? ", " : "") + unknown_chords_[k];
        list += ")";
      }
    }
    return list;
  }

  void leave_out(LeftOut what) { left_out_[static_cast<std::size_t>(what)] = true; }

 private:
  void leave_field(char letter) {
    leave_out(LeftOut::fields);
    // Each letter is listed once, in the order it was first met.
    if (fields_.find(letter) == std::string::npos) fields_ += letter;
  }

  // In the header a later M: replaces an earlier one. In the body the same meter again is
  // accepted, and another one may still come before the first note, but not after it. The default
  // unit length hangs on it: 2/4 is 0.5 and gives 1/16, while 6/8 is 0.75 and gives 1/8.
  void set_meter(std::string_view value, bool header) {
    std::string why;
    const auto meter = read_meter(value, why);
    if (!meter) throw Refusal{why};
    if (!header || (meter_seen_ && in_body_)) {
      if (meter->time == TimeSignature{out_.score.takt, out_.score.jednotka}) return;
      // The first note may still be pending and not among the elements, so both are looked at.
      if (!out_.score.elements.empty() || pending_.active) throw Refusal{"změna taktu"};
    }
    out_.score.takt = meter->time.beats;
    out_.score.jednotka = meter->time.unit;
    meter_seen_ = true;
    // The unit length by the meter, as the standard has it, unless L: gave one.
    if (!unit_seen_) unit_ = meter->value.value() < 0.75 ? Fraction{1, 16} : Fraction{1, 8};
  }

  void set_unit(std::string_view value) {
    const auto f = read_fraction(value);
    if (!f) throw Refusal{"délka jednotky L:" + std::string(value)};
    // Holds for the notes read from here on; a pending note has already been given its length.
    unit_ = *f;
    unit_seen_ = true;
  }

  // The score counts quarters a minute, so a beat is turned into quarters: "3/8=60" is 60 * 3/8 *
  // 4 = 90. The first readable tempo counts, and a later one that differs is reported as left out.
  void set_tempo(std::string_view value) {
    // Texts in quotes ("Allegro") say nothing the sound can use.
    std::string bare;
    bool quoted = false;
    for (const char c : value) {
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted) bare += c;
    }
    const std::string_view b = trim(bare);
    std::optional<double> quarters;
    const auto eq = b.find('=');
    if (eq != std::string_view::npos) {
      // "1/4=100", "3/8=60", "1/4 1/8=60": the beats add up.
      Fraction beat{0, 1};
      bool ok = true;
      std::istringstream parts{std::string(b.substr(0, eq))};
      for (std::string part; parts >> part;) {
        const auto f = read_fraction(part);
        if (!f)
          ok = false;
        else
          beat = beat + *f;
      }
      const auto n = read_number(b.substr(eq + 1), Decimals::CommaOrPoint);
      if (ok && beat.num > 0 && n && !n->negative) quarters = n->value * beat.value() * 4;
    } else if (!b.empty()) {
      // A bare number counts unit lengths a minute.
      const auto n = read_number(b, Decimals::None);
      // With a unit of 1/8, "120" means 120 * 1/8 * 4 = 60 quarters.
      if (n && !n->negative) quarters = n->value * unit_.value() * 4;
    }
    // An unreadable tempo, or one with words alone, does not count as seen, so a later Q: can
    // still set it.
    if (!quarters) {
      leave_out(LeftOut::tempo);
      return;
    }
    const double rounded = std::round(*quarters);
    if (tempo_seen_) {
      if (rounded != out_.score.tempo) leave_out(LeftOut::tempo);
      return;
    }
    tempo_seen_ = true;
    // Checked before the cast, so that a huge number cannot overflow the 16-bit field; out of
    // range, the score keeps the tempo it had.
    if (rounded >= kMinTempo && rounded <= kMaxTempo) {
      out_.score.tempo = static_cast<std::int16_t>(rounded);
    } else {
      leave_out(LeftOut::tempo);
    }
  }

  void set_key(std::string_view value, bool header) {
    const auto key = read_key(value);
    if (!key) throw Refusal{"tónina K:" + std::string(value)};
    if (key->other_clef) leave_out(LeftOut::clef);
    if (key->explicit_accidentals) leave_out(LeftOut::key_changes);
    // The score holds one key, that of the first K: in the header. A later change is reported, but
    // its alters are still used below, so the notes after it keep their right pitches.
    if (header && !key_seen_) {
      out_.score.tonina = static_cast<std::int8_t>(key->fifths);
    } else if (key->fifths != out_.score.tonina) {
      leave_out(LeftOut::key_changes);
    }
    key_seen_ = true;
    key_ = key->alters;
    // The pending note worked out its pitch when it was read, so the new key does not touch it.
    // Accidentals from earlier in the bar end with the old key.
    flush();
    bar_alters_.fill(kNoAlter);
  }

  void voice(std::string_view value) {
    std::string id(trim(value));
    // Only the first word names the voice; settings such as a name may follow it. The same voice
    // may be named again and again, a second one refuses the tune.
    if (const auto space = id.find_first_of(" \t"); space != std::string::npos) id.resize(space);
    if (!voice_) {
      voice_ = id;
      return;
    }
    if (*voice_ != id) throw Refusal{"více hlasů (V:)"};
  }

  // --- The music.

  static constexpr int kNoAlter = 100;

  // Reads the token at i and returns the index after it, which is always greater than i; the loop
  // in music() ends only because of that. The order of the tests matters where a character has
  // several meanings, as "." and "[" do.
  std::size_t token(const std::string& s, std::size_t i) {
    const char c = s[i];
    // Spacing and layout marks, passed over without a report.
    if (is_blank(c) || c == '`' || c == 'y' || c == '$' || c == '*') return i + 1;
    if (c == '\\') return i + 1;  // a line continued (handled by the caller) or a stray one
    if (c == '"') return quoted(s, i);
    if (c == '!' || c == '+') return decoration(s, i);
    if (c == '{') return grace(s, i);
    if (c == '(') {
      // A digit right after the bracket makes it a tuplet, whose lengths the score cannot hold;
      // any other "(" opens a slur and is dropped.
      if (i + 1 < s.size() && is_digit(s[i + 1])) throw Refusal{msg::kTuplet};
      leave_out(LeftOut::slurs);
      return i + 1;
    }
    if (c == ')') return i + 1;
    if (c == '.' && i + 1 < s.size() && (s[i + 1] == '(' || s[i + 1] == '-' || s[i + 1] == '|'))
      return i + 1;  // a dotted slur, tie or bar line
    if (std::string_view(".~HLMOPSTuv").find(c) != std::string_view::npos) {
      leave_out(LeftOut::decorations);
      return i + 1;
    }
    if (c == '-') {
      // Only marked here: flush() sets up the tie once the note has an element to be tied from.
      if (pending_.active && pending_.note) pending_.tie = true;
      return i + 1;
    }
    if (c == '>' || c == '<') return broken(s, i);
    if (c == '&') throw Refusal{"více hlasů (&)"};
    if (c == '[') {
      // "[" has four readings, tried from the most definite: an ending "[1", a bar line "[|", a
      // field "[K:G]", and otherwise a chord of several notes, which is refused.
      if (i + 1 < s.size() && is_digit(s[i + 1])) return ending(s, i + 1);
      if (i + 1 < s.size() && s[i + 1] == '|') return bar(s, i);
      if (i + 2 < s.size() && is_letter(s[i + 1]) && s[i + 2] == ':') return inline_field(s, i);
      throw Refusal{msg::kChord};
    }
    if (c == '|' || c == ':') return bar(s, i);
    if (c == ']') return i + 1;
    if (letter_index(c) >= 0 || c == '^' || c == '_' || c == '=') return note(s, i);
    if (c == 'z' || c == 'x') return rest(s, i, false);
    if (c == 'Z' || c == 'X') return rest(s, i, true);
    leave_out(LeftOut::symbols);
    // Skip a whole UTF-8 character.
    std::size_t j = i + 1;
    while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
    return j;
  }

  std::size_t quoted(const std::string& s, std::size_t i) {
    // The pending note would otherwise take this symbol when it is flushed later.
    flush();  // a chord belongs to the note after it
    const auto end = s.find('"', i + 1);
    const std::string text =
        s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    const std::size_t next = end == std::string::npos ? s.size() : end + 1;
    if (text.empty()) return next;
    // These first characters mark a text placed near the note and not a chord.
    if (std::string_view("^_<>@").find(text[0]) != std::string_view::npos) {
      leave_out(LeftOut::annotations);
      return next;
    }
    // Several chords in one string (alternatives in brackets, a second one after ";"): the first.
    std::string first = text.substr(0, text.find_first_of(";\n ("));
    const auto chord = czech_chord(first);
    if (!chord) {
      leave_out(LeftOut::unknown_chords);
      // At most five different names are listed, to keep the message short.
      if (unknown_chords_.size() < 5 &&
          std::find(unknown_chords_.begin(), unknown_chords_.end(), first) == unknown_chords_.end())
        unknown_chords_.push_back(first);
      return next;
    }
    // Waits for the next new element, rest or note, to take it in flush(); another symbol before
    // that replaces it.
    chord_ = *chord;
    return next;
  }

  std::size_t decoration(const std::string& s, std::size_t i) {
    // The closing mark is the same character as the opening one, as in "!fermata!".
    const auto end = s.find(s[i], i + 1);
    leave_out(LeftOut::decorations);
    // Without its closing mark it is the old line break: nothing.
    return end == std::string::npos ? i + 1 : end + 1;
  }

  std::size_t grace(const std::string& s, std::size_t i) {
    const auto end = s.find('}', i + 1);
    leave_out(LeftOut::grace_notes);
    // Grace notes are passed over unread, so they add nothing to the length of the bar. Without a
    // closing bracket the rest of the line goes with them.
    return end == std::string::npos ? s.size() : end + 1;
  }

  std::size_t inline_field(const std::string& s, std::size_t i) {
    const auto end = s.find(']', i);
    // The value starts after "[", the letter and the colon, which token() has checked.
    const std::string_view value(s.data() + i + 3,
                                 (end == std::string::npos ? s.size() : end) - (i + 3));
    const char letter = s[i + 1];
    if (letter == 'w' || letter == 'W') {
      leave_out(LeftOut::verses);
    } else {
      body_field(letter, value, line_);
    }
    return end == std::string::npos ? s.size() : end + 1;
  }

  std::size_t broken(const std::string& s, std::size_t i) {
    const char c = s[i];
    int n = 0;
    while (i < s.size() && s[i] == c) ++n, ++i;
    // The note before must still be pending: a bar line or a chord symbol in between has ended it,
    // and its length can no longer change.
    if (!pending_.active || n > 3) throw Refusal{"tečkovaný rytmus bez noty před ním"};
    // > lengthens the first by a half (>> three quarters, >>> seven eighths), the second loses it.
    const std::int64_t d = std::int64_t{1} << n;
    // For one mark d is 2 and the factors are 3/2 and 1/2: two quarters become three eighths and
    // one. For two marks they are 7/4 and 1/4.
    const Fraction longer = Fraction::of(2 * d - 1, d), shorter = Fraction::of(1, d);
    pending_.length = pending_.length * (c == '>' ? longer : shorter);
    // Kept for the second note, which has not been read yet; note() multiplies it in and sets it
    // back to 1.
    next_factor_ = c == '>' ? shorter : longer;
    return i;
  }

  // A length after a note or rest: "2", "/2", "/", "//", "3/2".
  Fraction length_at(const std::string& s, std::size_t& i) {
    // A missing number counts as 1, and each slash without a number halves: "/" is 1/2, "//" is
    // 1/4. The result is a factor for the unit length, not a length of its own.
    std::int64_t num = 1, den = 1;
    if (i < s.size() && is_digit(s[i])) num = read_digits(s, i);
    if (i < s.size() && s[i] == '/') {
      ++i;
      if (i < s.size() && is_digit(s[i])) {
        den = read_digits(s, i);
      } else {
        den = 2;
        while (i < s.size() && s[i] == '/' && den < kNumberCap) den *= 2, ++i;
      }
    }
    // A zero denominator must not reach the fraction, and a note of no length has no place in the
    // score.
    if (num == 0 || den == 0) throw Refusal{"nulová délka"};
    return Fraction::of(num, den);
  }

  // Reads accidental, letter, octave marks and length in that order, and ends the note before only
  // after that. The new note is left pending, since a tie or a broken rhythm may follow it.
  std::size_t note(const std::string& s, std::size_t i) {
    int alter = kNoAlter;
    if (s[i] == '^' || s[i] == '_' || s[i] == '=') {
      const char a = s[i++];
      alter = a == '^' ? 1 : a == '_' ? -1 : 0;
      if (a != '=' && i < s.size() && s[i] == a) alter *= 2, ++i;
      if (i < s.size() && s[i] == '/') throw Refusal{msg::kMicrotone};
      if (i < s.size() && is_digit(s[i])) throw Refusal{msg::kMicrotone};
    }
    if (i >= s.size() || letter_index(s[i]) < 0) throw Refusal{"znaménko bez noty"};
    const int letter = letter_index(s[i]);
    // Steps count the staff from 0 at "C"; small letters lie an octave higher, so "c" is 7, and
    // each ' or , moves by another seven.
    int step = letter + (s[i] >= 'a' ? kStepsPerOctave : 0);
    ++i;
    for (; i < s.size() && (s[i] == '\'' || s[i] == ','); ++i) step += s[i] == '\'' ? 7 : -7;
    const Fraction length = length_at(s, i);

    // A tie carries the pitch over a bar line; an accidental holds to the bar's end.
    flush();
    // tie_ is fresh: the flush just above sets it when the note before carried a "-".
    const bool tied_on = tie_.active && tie_.step == step;
    int semitone = 0;
    // The table of accidentals has a place for 14 steps, two octaves; a step outside must not
    // index it and is refused below.
    const bool on_staff = step >= 0 && step <= 13;
    const int bar_alter = on_staff ? bar_alters_[static_cast<std::size_t>(step)] : kNoAlter;
    // The first source that applies gives the pitch: a written accidental, the note tied from, an
    // accidental earlier in the bar, the key. A tied pitch is not entered in the bar's table, so
    // the next note on that step in the new bar follows the key again.
    if (alter != kNoAlter) {
      // Stored by step, so it holds in its own octave only: "^F" leaves "f" alone.
      if (on_staff) bar_alters_[static_cast<std::size_t>(step)] = alter;
      semitone = natural_semitone(step) + alter;
    } else if (tied_on) {
      semitone = tie_.semitone;
    } else if (bar_alter != kNoAlter) {
      semitone = natural_semitone(step) + bar_alter;
    } else {
      semitone = natural_semitone(step) + key_[static_cast<std::size_t>(letter)];
    }
    if (!on_staff || semitone < 0 || semitone > kHighestSemitone) throw Refusal{msg::kRange};
    const int sharp = semitone - natural_semitone(step);
    // From the semitone alone, so A sharp and B flat get the same code. E sharp and B sharp would
    // come out as F and C and are given their own code next: E sharp on step 2 is 5.
    int code = code_of_semitone(semitone);
    if (sharp == 1 && (letter == 2 || letter == 6)) code = 2 * step + 1;  // Eis, His kept
    if (code > kHighestCode) throw Refusal{msg::kRange};

    // "A2" with a unit of 1/8 is 2 * 1/8 = 1/4; after ">" the factor 1/2 makes it 1/8.
    const Fraction full = length * unit_ * next_factor_;
    next_factor_ = {1, 1};
    pending_ =
        Pending{true,  true,        static_cast<std::int16_t>(code), semitone, step, full, false,
                line_, std::nullopt};
    // Tied notes of one pitch are one element.
    if (tie_.active && tie_.semitone == semitone) pending_.extends = tie_.element;
    // A tie reaches to the next note and no further. If the pitches differ, the mark is dropped
    // and the note becomes an element of its own.
    tie_.active = false;
    return i;
  }

  std::size_t rest(const std::string& s, std::size_t i, bool bars) {
    flush();
    ++i;
    Fraction full;
    if (bars) {
      std::int64_t n = 1;
      if (i < s.size() && is_digit(s[i])) n = read_digits(s, i);
      // "Z" counts whole bars: "Z2" in 3/4 is 6/4, so twelve eighths. A missing number or a zero
      // counts as one bar.
      full = Fraction::of(std::max<std::int64_t>(n, 1) * out_.score.takt, out_.score.jednotka);
    } else {
      full = length_at(s, i) * unit_ * next_factor_;
    }
    next_factor_ = {1, 1};
    pending_ = Pending{true, false, 0, 0, 0, full, false, line_, std::nullopt};
    // A rest breaks the tie, so the note after it starts a new element.
    tie_.active = false;
    return i;
  }

  // Turns a length in whole notes into eighths, the smallest step of the score. A sixteenth gives
  // 1/2 and is too short; a dotted eighth gives 3/2 and is no whole number. The fraction is
  // reduced, so a denominator of 1 means whole eighths.
  static std::int64_t check_eighths(Fraction whole) {
    const Fraction e = whole * Fraction{8, 1};
    if (e.num < e.den) throw Refusal{"nota nebo pomlka kratší než osmina"};
    if (e.den != 1) throw Refusal{msg::kDuration};
    if (e.num > kMaxEighths) throw Refusal{msg::kTooLong};
    return e.num;
  }

  // The note or rest under way becomes an element, or lengthens the one it is tied to.
  void flush() {
    // May be called at any time and as often as needed: with nothing pending it does nothing.
    if (!pending_.active) return;
    const int saved = line_;
    // If a check below throws, line() must name the line the note stands on, not the one being
    // read now. Put back at the end when all went well.
    line_ = pending_.line;
    const std::int64_t eighths = check_eighths(pending_.length);
    Score& score = out_.score;
    std::size_t index = 0;
    if (pending_.extends) {
      index = *pending_.extends;
      Element& e = score.elements[index];
      const auto total = static_cast<std::int64_t>(e.delka) + eighths;
      // The joined length has to keep the limit too, as each part passed it only by itself.
      if (total > kMaxEighths) throw Refusal{msg::kTooLong};
      e.delka = static_cast<float>(total);
      // The continuation still takes a place among the words, where "_" or "*" may stand for it.
      slots_.push_back({index, bar_, true});
    } else {
      Element& e = score.elements.emplace_back(static_cast<float>(eighths), pending_.note ? 1 : 0,
                                               pending_.note ? pending_.vyska : std::int16_t{0});
      index = score.elements.size() - 1;
      // Marks asked for before this note, such as a repeat's start, the ending's number and the
      // chord, are taken by a new element only, never by a tied continuation.
      if (repeat_start_) {
        e.repetice |= kRepeatStart;
        repeat_start_ = false;
      }
      e.volta = static_cast<std::uint8_t>(volta_);
      if (!chord_.empty()) {
        e.text.set_akord(chord_);
        chord_.clear();
      }
      if (pending_.note) slots_.push_back({index, bar_, false});
      // A note after the first ending's repeat sign means that a second ending can no longer
      // follow.
      after_first_ending_ = false;
    }
    // Set when the element's index is known. In a chain of ties the index stays that of the first
    // note, so all of them lengthen one element.
    if (pending_.tie) tie_ = TieFrom{true, index, pending_.semitone, pending_.step};
    elapsed_ += eighths;
    pending_.active = false;
    line_ = saved;
  }

  std::size_t ending(const std::string& s, std::size_t i) {
    std::size_t j = i;
    const std::int64_t n = read_digits(s, j);
    // An ending for several passes, as "[1,3" or "[1-3", has no counterpart in the score.
    if (j < s.size() && (s[j] == ',' || s[j] == '-')) throw Refusal{"konec pro více průchodů"};
    start_ending(n);
    return j;
  }

  // Sets the number that the elements from here on carry. A first ending may not start inside
  // another first one, and a second one must come straight after the repeat sign that closed the
  // first.
  void start_ending(std::int64_t n) {
    flush();
    if (n == 1) {
      if (volta_ == 1) throw Refusal{"první konec nekončí repeticí :|"};
      volta_ = 1;
    } else if (n == 2) {
      if (!after_first_ending_) throw Refusal{"druhý konec bez prvního"};
      volta_ = 2;
    } else {
      throw Refusal{"třetí nebo další konec"};
    }
    after_first_ending_ = false;
  }

  // Takes the whole run of bar characters at once and reads its meaning from both ends: a colon in
  // front ends a repeat, one at the back starts one, and "::" does both. In ":|2" the run is ":|",
  // it closes the first ending, and the digit then opens the second.
  std::size_t bar(const std::string& s, std::size_t i) {
    flush();
    const std::size_t from = i;
    while (i < s.size() && (s[i] == '|' || s[i] == ':' || s[i] == '[' || s[i] == ']')) {
      // "[1" after a bar line is an ending, not part of it.
      if (s[i] == '[' && i + 1 < s.size() && (is_digit(s[i + 1]) || is_letter(s[i + 1]))) break;
      ++i;
    }
    const std::string_view run(s.data() + from, i - from);
    if (run.find('|') == std::string_view::npos && run != "::") {
      if (run.find(':') != std::string_view::npos) leave_out(LeftOut::symbols);  // a lone colon
      return i;
    }
    const bool ends = run.front() == ':';
    const bool starts = run.back() == ':';

    bar_line();
    // The end comes before the start: for "::" it closes the open repeat, which would otherwise
    // count as nested.
    if (ends) end_repeat();
    // The second ending runs over plain bar lines and stops at any other kind.
    if (volta_ == 2 && run != "|") volta_ = 0;
    // end_repeat() has already set the number to 0 for a first ending closed by ":|", so what is
    // left here is one that stops without it.
    if (volta_ == 1 && (starts || run.find("||") != std::string_view::npos ||
                        run.find(']') != std::string_view::npos)) {
      throw Refusal{"první konec nekončí repeticí :|"};
    }
    if (starts) {
      if (repeat_open_) throw Refusal{"vnořená repetice"};
      repeat_open_ = true;
      repeat_start_ = true;
    }
    // An ending right after the bar line: "|1", ":|2".
    if (i < s.size() && is_digit(s[i])) return ending(s, i);
    return i;
  }

  void bar_line() {
    // Nothing has sounded at a bar line that opens the tune, so it does not count. One quarter
    // before the first real bar line in 4/4 is 2 of 8 eighths and becomes the pickup; a full first
    // bar sets none.
    if (!first_bar_seen_ && elapsed_ > 0) {
      first_bar_seen_ = true;
      const std::int64_t bar = bar_eighths(out_.score);
      if (elapsed_ < bar) out_.score.predtakt = static_cast<std::int16_t>(elapsed_);
    }
    // The bar number ties the slots to the "|" in the words; accidentals end here too.
    ++bar_;
    bar_alters_.fill(kNoAlter);
  }

  // Puts the repeat's end on the last element, so the note before must be flushed first. No start
  // is asked for: a tune may repeat from its beginning.
  void end_repeat() {
    Score& score = out_.score;
    if (score.elements.empty()) throw Refusal{"konec repetice bez not"};
    Element& last = score.elements.back();
    if (last.repetice & kRepeatEnd) throw Refusal{"dva konce repetice za sebou"};
    // A start no note has taken yet would fall on the note after this end.
    if (repeat_start_) throw Refusal{"prázdná repetice"};
    if (volta_ == 1 && last.volta != 1) throw Refusal{"první konec bez not"};
    last.repetice |= kRepeatEnd;
    repeat_open_ = false;
    // Read before the number is cleared on the next line; this is what lets a second ending
    // follow.
    after_first_ending_ = volta_ == 1;
    volta_ = 0;
  }

  // --- Words.

  void words(std::string_view text, bool continuation = false) {
    // The score takes one verse, so further w: lines under the same music are reported and
    // skipped.
    if (words_taken_ && !continuation) {
      leave_out(LeftOut::verses);
      return;
    }
    // The last note of the music line may still be pending and needs its slot before syllables are
    // dealt out.
    flush();
    if (!continuation) {
      words_taken_ = true;
      next_slot_ = 0;
    }
    continuing_words_ = true;
    const std::string s = without_comment(text);
    std::string syllable;
    bool have = false;
    // Gives one slot its text and moves on, so an empty text skips a note.
    const auto put = [&](std::string text) {
      if (next_slot_ >= slots_.size()) return;  // words past the notes say nothing more
      const Slot& slot = slots_[next_slot_++];
      if (slot.tied_on) {
        // The element took its syllable on its first note; "_" and "*" are what belongs here.
        if (!text.empty() && text != "_") leave_out(LeftOut::tied_syllables);
        return;
      }
      if (!text.empty()) out_.score.elements[slot.element].text.set_slabika(text);
    };
    const auto end_syllable = [&](bool hyphen) {
      if (!have) return;
      // The hyphen stays with the syllable: "Ho-la" gives "Ho-" and "la".
      put(hyphen ? syllable + "-" : syllable);
      syllable.clear();
      have = false;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      // "\-" is a hyphen to be printed and does not split the word; "~" likewise gives a space
      // inside one syllable.
      if (c == '\\' && i + 1 < s.size() && s[i + 1] == '-') {
        syllable += '-';
        have = true;
        ++i;
      } else if (c == '~') {
        syllable += ' ';
        have = true;
      } else if (c == '-') {
        if (have) {
          // In "ti--me" the first hyphen ends "ti-" and the second skips a note, so "me" falls on
          // the third.
          end_syllable(true);
        } else if (i > 0 && (s[i - 1] == '-' || is_blank(s[i - 1]))) {
          put("");  // a further hyphen: one more note the word goes on over
        }
      } else if (c == '_') {
        end_syllable(false);
        put("_");
      } else if (c == '*') {
        end_syllable(false);
        put("");
      } else if (c == '|') {
        // Compared with the bar of the last slot filled: with slots in bars 0, 0, 1 and one
        // syllable given, "|" skips the second slot and goes to the third. If the bar is already
        // full, nothing is skipped.
        end_syllable(false);
        // On to the first note of the next bar.
        const int bar = next_slot_ > 0 && next_slot_ <= slots_.size()
                            ? slots_[next_slot_ - 1].bar
                            : (slots_.empty() ? 0 : slots_[0].bar);
        while (next_slot_ < slots_.size() && slots_[next_slot_].bar <= bar) ++next_slot_;
      } else if (is_blank(c)) {
        end_syllable(false);
      } else {
        syllable += c;
        have = true;
      }
    }
    end_syllable(false);
    // A word text run out past the notes says nothing more.
  }

  ReadResult& out_;
  // The line being read, or that of the pending note while flush() checks it; it is read after a
  // Refusal.
  int line_ = 0;
  bool in_body_ = false;
  bool title_seen_ = false;
  bool meter_seen_ = false;
  bool unit_seen_ = false;
  bool key_seen_ = false;
  bool tempo_seen_ = false;
  // The default when neither L: nor M: has set another.
  Fraction unit_{1, 8};
  std::array<int, 7> key_{};
  // By step over two octaves. kNoAlter marks a step without an accidental in this bar, since 0 is
  // a natural sign and overrides the key.
  std::array<int, 14> bar_alters_ = [] {
    std::array<int, 14> a{};
    a.fill(kNoAlter);
    return a;
  }();
  Pending pending_;
  TieFrom tie_;
  Fraction next_factor_{1, 1};
  std::string chord_;
  std::optional<std::string> voice_;
  // Eighths so far, tied parts and rests included; used to measure the pickup.
  std::int64_t elapsed_ = 0;
  bool first_bar_seen_ = false;
  int bar_ = 0;
  // Open from a start sign to its end. repeat_start_ is shorter: it lasts until the first element
  // takes the mark.
  bool repeat_open_ = false;
  bool repeat_start_ = false;
  bool after_first_ending_ = false;
  // The ending that new elements belong to: 1, 2, or 0 outside of any.
  int volta_ = 0;
  // For the music line being read, with lines joined by "\" taken as one; next_slot_ is the first
  // slot without a syllable.
  std::vector<Slot> slots_;
  std::size_t next_slot_ = 0;
  bool words_taken_ = false;
  bool continuing_words_ = false;
  std::array<bool, static_cast<std::size_t>(LeftOut::count)> left_out_{};
  std::string fields_;
  std::vector<std::string> unknown_chords_;

 public:
  int line() const { return line_; }
};

// For errors met before a tune is read, which have no line to name.
ReadResult failed(std::string reason) {
  ReadResult r;
  r.error = std::string(msg::kNotAbc) + reason;
  return r;
}

std::optional<int> x_number(std::string_view line) {
  // The line must begin with "X:", as both callers check. A number that does not read gives
  // nothing, which never equals a tune asked for.
  return read_whole(line.substr(2), {0, std::numeric_limits<int>::max()});
}

}  // namespace

// Looks at the first 64 KiB at most. The first line that is neither blank nor a comment decides,
// and its "X:" must stand at the very start of the line.
bool looks_like_abc(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  for (const Line& l : split_lines(head.substr(0, std::min<std::size_t>(head.size(), 1 << 16)))) {
    const std::string_view t = trim(l.text);
    if (t.empty() || t.front() == '%') continue;
    return l.text.starts_with("X:");
  }
  return false;
}

ReadResult read_abc_text(std::string_view raw, std::optional<int> tune, std::size_t repeat) {
  if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  // The lines are views into this string, so it must live until the reader is done.
  const std::string text = as_utf8(raw);
  const std::vector<Line> lines = split_lines(text);

  // The tunes: from an X: line to the next blank line.
  std::size_t begin = lines.size();
  std::size_t tunes = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].text.starts_with("X:")) continue;
    ++tunes;
    // Once the tune is found the loop goes on just to count the others, for the message about
    // tunes left out.
    if (begin != lines.size()) continue;
    // `repeat` tells apart tunes with the same number and counts down on matching ones only: 0 is
    // the first with that number, 1 the second.
    if (!tune || (x_number(lines[i].text) == *tune && repeat-- == 0)) begin = i;
  }
  if (begin == lines.size()) {
    if (tune) return failed("píseň X:" + std::to_string(*tune) + " v souboru není");
    // A fragment without X: is one tune, from its first field.
    for (std::size_t i = 0; i < lines.size() && begin == lines.size(); ++i)
      if (is_field(lines[i].text)) begin = i;
    if (begin == lines.size()) return failed("v souboru není žádná píseň (X:)");
  }

  ReadResult result;
  TuneReader reader(result);
  if (tunes > 1 && !tune) reader.leave_out(LeftOut::tunes);  // a tune asked for is no surprise
  try {
    bool continued = false;
    for (std::size_t i = begin; i < lines.size(); ++i) {
      const Line& l = lines[i];
      // The first line is let through, as it may be the tune's own X:; a later X: or a blank line
      // ends the tune.
      if (i > begin && (is_blank_line(l.text) || l.text.starts_with("X:"))) break;
      const std::string_view t = trim(l.text);
      // Comment lines do not touch `continued`, so a music line joined by "\" goes on after them.
      if (t.empty() || t.front() == '%') continue;
      if (is_field(l.text)) {
        const std::string value = without_comment(l.text.substr(2));
        if (reader.in_body()) {
          reader.body_field(l.text[0], value, l.number);
        } else {
          reader.header_field(l.text[0], value, l.number);
        }
        continue;
      }
      if (!reader.in_body()) {
        // Music before K: starts the body in C, as readers do.
        reader.header_field('K', "C", l.number);
      }
      const std::string music = without_comment(l.text);
      // Looked at without the comment, so that a "\" followed by blanks and a remark still joins
      // the lines.
      const std::string_view m = trim(music);
      reader.music(l.text, l.number, continued);
      continued = !m.empty() && m.back() == '\\';
    }
    reader.finish();
  } catch (const Refusal& r) {
    // A fresh result, so that no half-read score leaves with the error.
    ReadResult refused;
    refused.error =
        std::string(msg::kRefusedLine) + std::to_string(reader.line()) + ": " + r.reason;
    return refused;
  }
  if (const std::string list = reader.left_out_message(); !list.empty())
    result.messages.push_back(msg::kLeftOut + list);
  return result;
}

// Lists the tunes in file order with their numbers and first titles. A number may occur more than
// once; its place among equal ones is what `repeat` means in read_abc_text. A tune whose number
// does not read is left out, and the titles are copies, as the text ends with the function.
std::vector<AbcTune> abc_tunes(std::string_view raw) {
  if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  const std::string text = as_utf8(raw);
  std::vector<AbcTune> tunes;
  bool in_header = false;
  for (const Line& l : split_lines(text)) {
    if (l.text.starts_with("X:")) {
      const std::optional<int> number = x_number(l.text);
      in_header = number.has_value();
      if (in_header) tunes.push_back({*number, {}});
    } else if (in_header && l.text.starts_with("T:") && tunes.back().title.empty()) {
      tunes.back().title = std::string(trim(without_comment(l.text.substr(2))));
    } else if (l.text.starts_with("K:") || is_blank_line(l.text)) {
      in_header = false;  // a T: in the body titles a part, not the tune
    }
  }
  return tunes;
}

ReadResult read_abc_file(const std::string& path, std::optional<int> tune, std::size_t repeat) {
  if (const std::string why = unreadable_reason(path); !why.empty()) return failed(why);
  // Binary, so that line ends and old encodings arrive as they are; read_abc_text deals with both.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Inserting a stream buffer that yields no characters sets the fail bit, so an empty file that
  // gets this far ends here as well.
  if (!in || !(text << in.rdbuf())) return failed(msg::kCannotOpen);
  return read_abc_text(text.view(), tune, repeat);
}

}  // namespace ruvy::exchange
