#include "score/chord.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ruvy {

namespace {

constexpr int kMajor[] = {0, 4, 7};
constexpr int kMinor[] = {0, 3, 7};
constexpr int kSeventh[] = {0, 4, 7, 10};
constexpr int kMinorSeventh[] = {0, 3, 7, 10};
constexpr int kMajorSeventh[] = {0, 4, 7, 11};
constexpr int kSixth[] = {0, 4, 7, 9};
constexpr int kMinorSixth[] = {0, 3, 7, 9};
constexpr int kNinth[] = {0, 4, 7, 10, 14};
constexpr int kDiminished[] = {0, 3, 6};
constexpr int kAugmented[] = {0, 4, 8};
constexpr int kSus2[] = {0, 2, 7};
constexpr int kSus4[] = {0, 5, 7};

constexpr std::array<ChordQuality, 12> kQualities{{
    {"", "major", "", kMajor},
    {"mi", "minor", "m", kMinor},
    {"7", "dominant", "7", kSeventh},
    {"mi7", "minor-seventh", "m7", kMinorSeventh},
    {"maj7", "major-seventh", "maj7", kMajorSeventh},
    {"6", "major-sixth", "6", kSixth},
    {"mi6", "minor-sixth", "m6", kMinorSixth},
    {"9", "dominant-ninth", "9", kNinth},
    {"dim", "diminished", "dim", kDiminished},
    {"+", "augmented", "aug", kAugmented},
    {"sus2", "suspended-second", "sus2", kSus2},
    {"sus4", "suspended-fourth", "sus4", kSus4},
}};

// The short minor forms guitarists write as well.
struct Alias {
  std::string_view text;
  int quality;
};
constexpr Alias kAliases[] = {{"m", 1}, {"m7", 3}, {"m6", 6}};

constexpr std::array<std::string_view, 12> kRoots = {"C",   "Cis", "D",  "Es", "E", "F",
                                                     "Fis", "G",   "As", "A",  "B", "H"};

struct OtherSpelling {
  std::string_view text;
  int semitone;
};
constexpr OtherSpelling kOtherSpellings[] = {
    {"Des", 1}, {"Dis", 3}, {"Ges", 6}, {"Gis", 8}, {"Ais", 10}};

// The roots `text` starts with, each with its length, the longest first: "Asus4" starts
// with "As" and with "A", and only the shorter one leaves a quality.
std::vector<std::pair<int, std::size_t>> read_roots(std::string_view text) {
  std::vector<std::pair<int, std::size_t>> found;
  const auto consider = [&](std::string_view name, int semitone) {
    if (text.starts_with(name)) found.emplace_back(semitone, name.size());
  };
  for (std::size_t i = 0; i < kRoots.size(); ++i) consider(kRoots[i], static_cast<int>(i));
  for (const OtherSpelling& s : kOtherSpellings) consider(s.text, s.semitone);
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  return found;
}

std::optional<int> read_whole_root(std::string_view text) {
  for (const auto& [semitone, length] : read_roots(text))
    if (length == text.size()) return semitone;
  return std::nullopt;
}

std::optional<int> read_quality(std::string_view text) {
  for (std::size_t i = 0; i < kQualities.size(); ++i)
    if (kQualities[i].written == text) return static_cast<int>(i);
  for (const Alias& a : kAliases)
    if (a.text == text) return a.quality;
  return std::nullopt;
}

int wrap(int semitone) { return ((semitone % 12) + 12) % 12; }

}  // namespace

std::span<const ChordQuality> chord_qualities() { return kQualities; }

std::string_view chord_root_name(int semitone) {
  return kRoots[static_cast<std::size_t>(wrap(semitone))];
}

std::optional<Chord> parse_chord(std::string_view text) {
  std::optional<int> bass;
  if (const auto slash = text.find('/'); slash != std::string_view::npos) {
    bass = read_whole_root(text.substr(slash + 1));
    if (!bass) return std::nullopt;
    text = text.substr(0, slash);
  }
  for (const auto& [semitone, length] : read_roots(text)) {
    if (const auto quality = read_quality(text.substr(length)))
      return Chord{semitone, *quality, bass};
  }
  return std::nullopt;
}

std::string chord_text(const Chord& chord) {
  std::string out(chord_root_name(chord.root));
  out += kQualities[static_cast<std::size_t>(chord.quality)].written;
  if (chord.bass) {
    out += '/';
    out += chord_root_name(*chord.bass);
  }
  return out;
}

std::string bad_chord_message(std::string_view text, std::string_view where) {
  std::string out = "Neplatný akord „";
  out += text;
  out += "“";
  if (!where.empty()) {
    out += ' ';
    out += where;
  }
  out +=
      ": akord se píše jako C, Ami, G7, Fmaj7, Hdim, D/Fis (kořen C Cis D Es E F Fis G As A B H)";
  return out;
}

std::string transpose_chord(std::string_view text, int semitones) {
  auto chord = parse_chord(text);
  if (!chord) return std::string(text);
  chord->root = wrap(chord->root + semitones);
  if (chord->bass) chord->bass = wrap(*chord->bass + semitones);
  return chord_text(*chord);
}

}  // namespace ruvy
