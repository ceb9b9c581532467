#include "score/edit.h"

#include <algorithm>
#include <limits>

#include "score/chord.h"
#include "score/messages.h"
#include "score/number.h"
#include "score/spelling.h"

namespace ruvy {

namespace {

EditResult refused(const char* message) { return {false, std::string(message)}; }

// A typed name without the blanks around it.
std::string_view trimmed(std::string_view text) {
  const auto b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

}  // namespace

Answer read_answer(std::string_view text) {
  if (text.empty()) return {};
  const auto n = read_number(text, Decimals::CommaOrPoint);
  if (!n || n->rounded < std::numeric_limits<std::int16_t>::min() ||
      n->rounded > std::numeric_limits<std::int16_t>::max())
    return {Answer::Kind::Invalid, 0};
  return {Answer::Kind::Number, static_cast<std::int16_t>(n->rounded)};
}

EditResult transpose(Score& score, int k) {
  // Wide sums: a shift past the 16-bit range is simply out of range.
  if (static_cast<long long>(score.min_vyska) + k < kLowestCode) return refused(msg::kTooLow);
  if (static_cast<long long>(score.max_vyska) + k > kHighestCode) return refused(msg::kTooHigh);
  score.min_vyska = static_cast<std::int16_t>(score.min_vyska + k);
  score.max_vyska = static_cast<std::int32_t>(static_cast<long long>(score.max_vyska) + k);
  for (Element& e : score.elements)
    e.vyska = static_cast<std::int16_t>(static_cast<long long>(e.vyska) + k);
  return {true, std::nullopt};
}

EditResult set_bar_length(Score& score, int t) {
  // A bar of no or negative length lays nothing out sensibly.
  if (t <= 0 || t > std::numeric_limits<std::int16_t>::max()) return refused(msg::kInvalidInput);
  EditResult result{true, std::nullopt};
  if (t > kMaxSignatureBeats) result.message = msg::kOddBarLength;
  score.takt = static_cast<std::int16_t>(t);
  score.jednotka = 4;
  return result;
}

EditResult set_time_signature(Score& score, TimeSignature time) {
  EditResult result{true, std::nullopt};
  if (time.beats > kMaxSignatureBeats) result.message = msg::kOddBarLength;
  score.takt = time.beats;
  score.jednotka = time.unit;
  return result;
}

EditResult key_answer(Score& score, std::string_view answer) {
  answer = trimmed(answer);
  if (answer.empty()) return {};
  const auto fifths = key_fifths(answer);
  if (!fifths) return {false, msg::kBadKey + std::string(answer)};
  score.tonina = static_cast<std::int8_t>(*fifths);
  return {true, std::nullopt};
}

EditResult time_signature_answer(Score& score, std::string_view answer) {
  answer = trimmed(answer);
  if (answer.empty()) return {};
  const auto time = read_time_signature(answer);
  if (!time) return {false, msg::kBadTimeSignature + std::string(answer)};
  return set_time_signature(score, *time);
}

namespace {

template <typename Edit>
EditResult on_answer(Score& score, std::string_view answer, Edit edit) {
  const Answer a = read_answer(answer);
  switch (a.kind) {
    case Answer::Kind::Empty:
      return {};
    case Answer::Kind::Invalid:
      return refused(msg::kInvalidInput);
    case Answer::Kind::Number:
      break;
  }
  return edit(score, a.value);
}

}  // namespace

EditResult transpose_answer(Score& score, std::string_view answer) {
  return on_answer(score, answer, transpose);
}

EditResult bar_length_answer(Score& score, std::string_view answer) {
  return on_answer(score, answer, set_bar_length);
}

}  // namespace ruvy

namespace ruvy {

namespace {

bool is_note(const Element& e) { return e.is_note != 0; }

NoteEdit refused_note(const char* message) { return {false, std::string(message), std::nullopt}; }

NoteEdit applied(Score& score, std::size_t selection) {
  recompute_bounds(score);
  return {true, std::nullopt, selection};
}

NoteEdit set_pitch(Score& score, std::size_t index, int code) {
  if (code < kLowestCode) return refused_note(msg::kNoteTooLow);
  if (code > kHighestCode) return refused_note(msg::kNoteTooHigh);
  score.elements[index].vyska = static_cast<std::int16_t>(code);
  return applied(score, index);
}

}  // namespace

void recompute_bounds(Score& score) {
  // The bounds of a score without notes.
  score.min_vyska = Score{}.min_vyska;
  score.max_vyska = Score{}.max_vyska;
  bool any = false;
  for (const Element& e : score.elements) {
    if (!is_note(e)) continue;
    score.min_vyska = any ? std::min(score.min_vyska, e.vyska) : e.vyska;
    score.max_vyska = any ? std::max<std::int32_t>(score.max_vyska, e.vyska) : e.vyska;
    any = true;
  }
}

EditResult transpose_semitones(Score& score, int n) {
  // Check every note first: nothing changes when one of them cannot move.
  long long low = 0, high = 0;
  bool any = false;
  for (const Element& e : score.elements) {
    if (!is_note(e)) continue;
    const long long s = semitone_of(e.vyska);
    low = any ? std::min(low, s) : s;
    high = any ? std::max(high, s) : s;
    any = true;
  }
  if (any && low + n < 0) return refused(msg::kSemitonesTooLow);
  if (any && high + n > kHighestSemitone) return refused(msg::kSemitonesTooHigh);
  for (Element& e : score.elements) {
    if (is_note(e)) e.vyska = static_cast<std::int16_t>(code_of_semitone(semitone_of(e.vyska) + n));
    if (!e.text.akord().empty()) e.text.set_akord(transpose_chord(e.text.akord(), n));
  }
  // The key moves with the melody; the drawing spells the notes for it.
  score.tonina = static_cast<std::int8_t>(transposed_key(score.tonina, n));
  recompute_bounds(score);
  return {true, std::nullopt};
}

EditResult transpose_semitones_answer(Score& score, std::string_view answer) {
  return on_answer(score, answer, transpose_semitones);
}

NoteEdit step_note(Score& score, std::size_t index, int direction) {
  const Element& e = score.elements.at(index);
  if (!is_note(e)) return refused_note(msg::kNotANote);
  // A sharpened note sits on the staff place of its natural; the next place is what the key
  // makes it (E up in G major is Fis).
  return set_pitch(score, index, code_in_key(staff_step(e.vyska) + direction, score.tonina));
}

NoteEdit semitone_note(Score& score, std::size_t index, int direction) {
  const Element& e = score.elements.at(index);
  if (!is_note(e)) return refused_note(msg::kNotANote);
  const int semitone = semitone_of(e.vyska) + direction;
  if (semitone < 0) return refused_note(msg::kNoteTooLow);
  if (semitone > kHighestSemitone) return refused_note(msg::kNoteTooHigh);
  return set_pitch(score, index, code_of_semitone(semitone));
}

NoteEdit set_duration(Score& score, std::size_t index, int eighths) {
  if (eighths <= 0) return refused_note(msg::kInvalidInput);
  score.elements.at(index).delka = static_cast<float>(eighths);
  return applied(score, index);
}

NoteEdit toggle_dot(Score& score, std::size_t index) {
  const auto d = static_cast<long long>(score.elements.at(index).delka);
  // A dotted value is three halves of a power of two: 3, 6, 12, ...
  const bool dotted = d > 0 && d % 3 == 0 && ((d / 3) & (d / 3 - 1)) == 0;
  if (dotted) return set_duration(score, index, static_cast<int>(d / 3 * 2));
  if (d <= 0 || d % 2 != 0 || d > 1'000'000) return refused_note(msg::kNoDot);
  return set_duration(score, index, static_cast<int>(d / 2 * 3));
}

// A copy would double a repeat sign; inside an ending the new element belongs to it.
void fit_marks(Score& score, std::size_t at) {
  auto& e = score.elements;
  e[at].repetice = 0;
  e[at].volta = at > 0 && at + 1 < e.size() && e[at - 1].volta == e[at + 1].volta ? e[at - 1].volta
                                                                                  : std::uint8_t{0};
}

NoteEdit insert_after(Score& score, std::optional<std::size_t> after, const Element& element) {
  const std::size_t at =
      after && *after < score.elements.size() ? *after + 1 : score.elements.size();
  score.elements.insert(score.elements.begin() + static_cast<std::ptrdiff_t>(at), element);
  fit_marks(score, at);
  return applied(score, at);
}

NoteEdit insert_before(Score& score, std::optional<std::size_t> before, const Element& element) {
  const std::size_t at = before && *before < score.elements.size() ? *before : 0;
  score.elements.insert(score.elements.begin() + static_cast<std::ptrdiff_t>(at), element);
  fit_marks(score, at);
  return applied(score, at);
}

NoteEdit toggle_repeat(Score& score, std::size_t index, std::uint8_t mark) {
  score.elements.at(index).repetice ^= mark;
  return {true, std::nullopt, index};
}

NoteEdit toggle_volta(Score& score, std::size_t first, std::size_t last, std::uint8_t number,
                      std::size_t selection) {
  auto& e = score.elements;
  if (first >= e.size()) return refused_note(msg::kInvalidInput);
  last = std::min(last, e.size() - 1);
  bool all = true;
  for (std::size_t i = first; i <= last; ++i) all = all && e[i].volta == number;
  for (std::size_t i = first; i <= last; ++i) e[i].volta = all ? std::uint8_t{0} : number;
  return {true, std::nullopt, selection};
}

Score blank_score(TimeSignature time, std::int8_t tonina) {
  Score score;
  score.takt = time.beats;
  score.jednotka = time.unit;
  score.tonina = tonina;
  score.elements.push_back(Element{static_cast<float>(bar_eighths(score)), 0, 0});
  recompute_bounds(score);
  return score;
}

bool is_blank(const Score& score) {
  return score.elements.size() == 1 && score.elements.front().is_note == 0 &&
         score.elements.front().delka == static_cast<float>(bar_eighths(score));
}

NoteEdit remove_element(Score& score, std::size_t index) {
  score.elements.erase(score.elements.begin() + static_cast<std::ptrdiff_t>(index));
  recompute_bounds(score);
  NoteEdit result{true, std::nullopt, std::nullopt};
  if (!score.elements.empty()) result.selection = std::min(index, score.elements.size() - 1);
  return result;
}

}  // namespace ruvy

namespace ruvy {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A syllable holds no control characters: it is one line under one note.
std::string one_line(std::string_view text) {
  std::string out;
  for (const char c : without_blanks(text))
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

// "1 slabika se nevešla", "3 slabiky se nevešly", "5 slabik se nevešlo".
std::string did_not_fit(std::size_t n) {
  const std::size_t tens = n % 100;
  const char* noun = "slabik";
  const char* verb = "nevešlo";
  if (n == 1) {
    noun = "slabika";
    verb = "nevešla";
  } else if (n >= 2 && n <= 4 && !(tens >= 12 && tens <= 14)) {
    noun = "slabiky";
    verb = "nevešly";
  }
  return "Na noty se " + std::string(verb) + " " + std::to_string(n) + " " + noun +
         " textu: za poslední notou už nezbylo místo";
}

}  // namespace

NoteEdit set_syllable(Score& score, std::size_t index, std::string_view text) {
  Element& e = score.elements.at(index);
  if (!is_note(e)) return refused_note(msg::kNoSyllableOnRest);
  e.text.set_slabika(one_line(text));
  return {true, std::nullopt, index};
}

NoteEdit set_chord(Score& score, std::size_t index, std::string_view text) {
  Element& e = score.elements.at(index);
  const std::string_view t = without_blanks(text);
  if (t.empty()) {
    e.text.set_akord({});
    return {true, std::nullopt, index};
  }
  const auto chord = parse_chord(t);
  if (!chord) return {false, bad_chord_message(t), std::nullopt};
  e.text.set_akord(chord_text(*chord));
  return {true, std::nullopt, index};
}

std::vector<std::string> verse_syllables(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    std::size_t end = i;
    while (end < text.size() && !blank(text[end])) ++end;
    std::string_view word = text.substr(i, end - i);
    i = end;
    if (word.empty()) continue;
    // Each "-" closes the syllable before it; a run of them is one hyphen.
    while (!word.empty()) {
      const auto hyphen = word.find('-');
      if (hyphen == std::string_view::npos) {
        out.push_back(one_line(word));
        break;
      }
      std::size_t after = hyphen;
      while (after < word.size() && word[after] == '-') ++after;
      if (hyphen > 0) out.push_back(one_line(word.substr(0, hyphen)) + "-");
      word.remove_prefix(after);
    }
  }
  return out;
}

namespace {

bool takes_syllable(const Element& e) { return is_note(e) && e.delka > 0; }

}  // namespace

std::optional<std::size_t> verse_note(const Score& score, std::size_t from, int direction) {
  const std::size_t n = score.elements.size();
  for (std::size_t i = from; direction > 0 ? i + 1 < n : i > 0;) {
    i = direction > 0 ? i + 1 : i - 1;
    if (i < n && takes_syllable(score.elements[i])) return i;
  }
  return std::nullopt;
}

NoteEdit lay_verse(Score& score, std::size_t from, std::string_view text) {
  const std::vector<std::string> syllables = verse_syllables(text);
  std::size_t next = 0;
  std::optional<std::size_t> last;
  for (std::size_t i = from; i < score.elements.size() && next < syllables.size(); ++i) {
    Element& e = score.elements[i];
    if (!takes_syllable(e)) continue;
    e.text.set_slabika(syllables[next++]);
    last = i;
  }
  NoteEdit result{next > 0, std::nullopt, last};
  if (next < syllables.size()) result.message = did_not_fit(syllables.size() - next);
  return result;
}

}  // namespace ruvy
