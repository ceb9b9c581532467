#include "score/reader.h"

#include <expat.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "score/chord.h"
#include "score/legacy_encodings.h"
#include "score/messages.h"
#include "score/number.h"
#include "score/reader_detail.h"
#include "score/reasons.h"
#include "score/repeats.h"
#include "score/spelling.h"

namespace ruvy {

namespace {

constexpr std::size_t kChunkBytes = 1 << 16;
// The plain form is read in larger pieces: it keeps no parser state between them.
constexpr std::size_t kPlainPieceBytes = 1 << 18;
// The parser takes lengths as int.
constexpr std::size_t kMaxChunkBytes = std::size_t{1} << 30;
// Longer element names are cut in messages: a name can be as long as the file.
constexpr std::size_t kMaxShownNameChars = 200;

// Joins a namespace, a local name and a prefix in the parser's names: no XML name or
// namespace name can hold this character.
constexpr XML_Char kNsSeparator = '\x01';

struct Failure {};

// Names come as "local", "namespace<sep>local" or "namespace<sep>local<sep>prefix".
struct Name {
  std::string_view local;
  bool prefixed = false;
};

Name split_name(std::string_view name) {
  const auto first = name.find(kNsSeparator);
  if (first == std::string_view::npos) return {name, false};
  name.remove_prefix(first + 1);
  const auto second = name.find(kNsSeparator);
  if (second == std::string_view::npos) return {name, false};
  return {name.substr(0, second), true};
}

// A processing instruction's target is not namespace-processed: its local name follows the
// last colon.
std::string_view pi_local_name(std::string_view target) {
  const auto colon = target.rfind(':');
  return colon == std::string_view::npos ? target : target.substr(colon + 1);
}

std::string shown_name(std::string_view name) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (chars++ == kMaxShownNameChars) return std::string(name.substr(0, i)) + "…";
  }
  return std::string(name);
}

// The file's delka (quarter beats) as eighths. A negative or out-of-range value fails.
float read_delka(std::string_view text) {
  // The forms every written score uses, "2" and "1.5", without the general number reader.
  if (!text.empty() && text.size() <= 5) {
    std::size_t i = 0;
    std::int64_t k = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) k = 10 * k + (text[i] - '0');
    if (i == text.size() && 2 * k <= kMaxEighths) return static_cast<float>(2 * k);
    if (i > 0 && i + 2 == text.size() && text[i] == '.' && text[i + 1] == '5' &&
        2 * k + 1 <= kMaxEighths)
      return static_cast<float>(2 * k + 1);
  }
  const auto point = text.find('.');
  if (point != std::string_view::npos) {
    // The point adds half a beat, whatever follows it.
    const auto k = read_number(text.substr(0, point), Decimals::None);
    if (!k || k->minus || 2 * k->rounded + 1 > kMaxEighths) throw Failure{};
    return static_cast<float>(2 * k->rounded + 1);
  }
  const auto k = read_number(text, Decimals::Comma);
  if (!k || k->negative || 2 * k->rounded > kMaxEighths) throw Failure{};
  return static_cast<float>(2 * k->rounded);
}

// Only the attributes the document itself gives count: defaults a DOCTYPE declares do not.
struct ExpatAttributes {
  XML_Parser parser;
  const XML_Char** atts;

  std::optional<std::string_view> get(std::string_view name) const {
    const int specified = XML_GetSpecifiedAttributeCount(parser);
    for (int i = 0; i < specified; i += 2)
      if (name == atts[i]) return std::string_view(atts[i + 1]);
    return std::nullopt;
  }
};

template <class Attributes, std::size_t N>
std::string_view required(const Attributes& atts, const char (&name)[N]) {
  const auto value = atts.get(name);
  if (!value) throw Failure{};
  return *value;
}

// The root's attributes into the score. Returns the message of a value that cannot be used;
// throws Failure where the reader's own message stands.
template <class Attributes>
std::optional<std::string> read_root(Score& score, const Attributes& atts) {
  const auto takt = read_time_signature(required(atts, "takt"));
  if (!takt) return std::string(msg::kBadBarLength);
  score.takt = takt->beats;
  score.jednotka = takt->unit;
  if (const auto tonina = atts.get("tonina")) {
    const auto fifths = key_fifths(*tonina);
    if (!fifths) return msg::kBadKey + shown_name(*tonina);
    score.tonina = static_cast<std::int8_t>(*fifths);
  }
  if (const auto tempo = atts.get("tempo")) {
    const auto bpm = read_whole(*tempo, kTempoRange);
    if (!bpm) return msg::kBadTempo + shown_name(*tempo);
    score.tempo = static_cast<std::int16_t>(*bpm);
  }
  if (const auto nazev = atts.get("nazev")) score.nazev = *nazev;
  if (const auto autor = atts.get("autor")) score.autor = *autor;
  if (const auto pickup = atts.get("predtakt")) {
    float eighths = 0;
    try {
      eighths = read_delka(*pickup);
    } catch (const Failure&) {
      eighths = 0;
    }
    if (eighths <= 0 || eighths >= bar_eighths(score)) return msg::kBadPickup + shown_name(*pickup);
    score.predtakt = static_cast<std::int16_t>(eighths);
  }
  return std::nullopt;
}

// One note or rest onto the score, as read_root.
template <class Attributes>
std::optional<std::string> read_child(Score& score, bool is_note, const Attributes& atts) {
  Element& slot = score.elements.emplace_back();
  slot.delka = read_delka(required(atts, "delka"));
  slot.is_note = is_note ? 1 : 0;
  if (is_note) {
    const auto code = pitch_code(required(atts, "vyska"));
    if (!code) throw Failure{};
    slot.vyska = *code;
    if (*code < score.min_vyska) score.min_vyska = *code;
    if (*code > score.max_vyska) score.max_vyska = *code;
    if (const auto slabika = atts.get("slabika")) slot.text.set_slabika(*slabika);
  }
  const auto where = [&] {
    return "u elementu " + std::to_string(score.elements.size()) + " (" +
           (is_note ? "nota" : "pomlka") + ")";
  };
  if (const auto akord = atts.get("akord"); akord && !akord->empty()) {
    const auto chord = parse_chord(*akord);
    if (!chord) return bad_chord_message(*akord, where());
    slot.text.set_akord(chord_text(*chord));
  }
  if (const auto repetice = atts.get("repetice")) {
    const auto marks = read_repeat_marks(*repetice);
    if (!marks) return bad_repeat_message(shown_name(*repetice), where());
    slot.repetice = *marks;
  }
  if (const auto volta = atts.get("volta")) {
    const auto number = read_volta(*volta);
    if (!number) return bad_volta_message(shown_name(*volta), where());
    slot.volta = *number;
  }
  return std::nullopt;
}

// Builds the score while the parser walks the document. The parser checks that the document
// is well-formed to its last byte; a document that is not is refused whatever was read before.
class ScoreBuilder {
 public:
  explicit ScoreBuilder(XML_Parser parser) : parser_(parser) {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, on_start, on_end);
    XML_SetCharacterDataHandler(parser_, on_text);
    XML_SetCommentHandler(parser_, on_comment);
    XML_SetProcessingInstructionHandler(parser_, on_pi);
    XML_SetCdataSectionHandler(parser_, on_cdata_start, on_cdata_end);
    // No DTD processing: a DOCTYPE is skipped, but an entity declared in it would be expanded
    // (or fetched), so such a document is refused, as is a reference the parser cannot resolve.
    XML_SetEntityDeclHandler(parser_, on_entity_decl);
    XML_SetSkippedEntityHandler(parser_, on_skipped_entity);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(parser_, on_unknown_encoding, nullptr);
  }

  // How many events the parser has reported so far: none during a piece means it is still
  // inside one token.
  std::size_t events() const { return events_; }

  // After the whole document parsed.
  ReadResult finish(bool well_formed) {
    if (!well_formed || refused_) {
      ReadResult failed;
      failed.error = msg::kCannotRead;
      failed.reason = refused_
                          ? std::string(msg::why::kEntity)
                          : msg::why::kXmlError + std::to_string(XML_GetCurrentLineNumber(parser_));
      return failed;
    }
    return std::move(result_);
  }

 private:
  static ScoreBuilder& self(void* data) { return *static_cast<ScoreBuilder*>(data); }

  // The score is decided (read, or failed): the rest of the document is only checked.
  void decided() {
    XML_SetElementHandler(parser_, nullptr, nullptr);
    XML_SetCharacterDataHandler(parser_, nullptr);
    XML_SetCommentHandler(parser_, nullptr);
    XML_SetProcessingInstructionHandler(parser_, nullptr);
    XML_SetCdataSectionHandler(parser_, nullptr, nullptr);
  }

  void fail(std::string message) {
    result_.error = std::move(message);
    decided();
  }

  // Runs one step of reading; a Failure ends the reading with the reader's own message.
  template <typename Step>
  void guarded(Step step) {
    try {
      step();
    } catch (const Failure&) {
      fail(msg::kCannotRead);
    } catch (const std::bad_alloc&) {
      fail(msg::kCannotRead);
    }
  }

  // Text between two child nodes is one node: it counts unless it is all blank.
  void end_text() {
    if (!text_ || blank_) {
      text_ = false;
      blank_ = true;
      return;
    }
    text_ = false;
    blank_ = true;
    skip_nameless(msg::why::kText);
  }

  void skip(std::string_view name) {
    result_.score.elements.emplace_back();
    result_.messages.push_back(msg::kSkipping + shown_name(name));
  }

  // A node without a name (a comment, text, a CDATA section) is said in brackets where the name
  // would stand: no element name can hold them.
  void skip_nameless(std::string_view what) {
    result_.score.elements.emplace_back();
    result_.messages.push_back(msg::kSkipping + ("(" + std::string(what) + ")"));
  }

  void start_root(const XML_Char* name, const XML_Char** atts) {
    const Name n = split_name(name);
    if (n.prefixed || n.local != "skladba") throw Failure{};
    if (auto error = read_root(result_.score, ExpatAttributes{parser_, atts}))
      fail(std::move(*error));
  }

  void child(const XML_Char* name, const XML_Char** atts) {
    const std::string_view local = split_name(name).local;
    const bool is_note = local == "nota";
    if (!is_note && local != "pomlka") return skip(local);
    if (auto error = read_child(result_.score, is_note, ExpatAttributes{parser_, atts}))
      fail(std::move(*error));
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    ScoreBuilder& b = self(data);
    ++b.events_;
    const int depth = b.depth_++;
    if (depth == 0) {
      b.guarded([&] { b.start_root(name, atts); });
    } else if (depth == 1) {
      b.guarded([&] {
        b.end_text();
        b.child(name, atts);
      });
    }
  }

  static void on_end(void* data, const XML_Char*) {
    ScoreBuilder& b = self(data);
    ++b.events_;
    if (--b.depth_ != 0) return;
    b.guarded([&] {
      b.end_text();
      if (b.result_.score.elements.empty()) throw Failure{};  // a root without child nodes
    });
    b.decided();
  }

  static void on_text(void* data, const XML_Char* s, int len) {
    ScoreBuilder& b = self(data);
    ++b.events_;
    if (b.depth_ != 1 || b.in_cdata_) return;
    b.text_ = true;
    for (int i = 0; b.blank_ && i < len; ++i)
      b.blank_ = s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r';
  }

  static void on_comment(void* data, const XML_Char*) {
    ScoreBuilder& b = self(data);
    ++b.events_;
    if (b.depth_ != 1) return;
    b.guarded([&] {
      b.end_text();
      b.skip_nameless(msg::why::kComment);
    });
  }

  static void on_pi(void* data, const XML_Char* target, const XML_Char*) {
    ScoreBuilder& b = self(data);
    ++b.events_;
    if (b.depth_ != 1) return;
    b.guarded([&] {
      b.end_text();
      b.skip(pi_local_name(target));
    });
  }

  // A CDATA section is a node of its own, blank or not.
  static void on_cdata_start(void* data) {
    ScoreBuilder& b = self(data);
    ++b.events_;
    if (b.depth_ != 1) return;
    b.guarded([&] {
      b.end_text();
      b.skip_nameless(msg::why::kCdata);
    });
    b.in_cdata_ = true;
  }

  static void on_cdata_end(void* data) { self(data).in_cdata_ = false; }

  static void refuse(void* data) {
    ScoreBuilder& b = self(data);
    b.refused_ = true;
    XML_StopParser(b.parser_, XML_FALSE);
  }

  static void on_entity_decl(void* data, const XML_Char*, int, const XML_Char*, int,
                             const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    refuse(data);
  }

  static void on_skipped_entity(void* data, const XML_Char*, int) { refuse(data); }

  static int on_unknown_encoding(void*, const XML_Char* name, XML_Encoding* info) {
    const int* high = legacy_encoding_high_half(name);
    if (!high) return XML_STATUS_ERROR;
    for (int i = 0; i < 128; ++i) info->map[i] = i;
    for (int i = 0; i < 128; ++i) info->map[128 + i] = high[i];
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
  }

  XML_Parser parser_;
  ReadResult result_;
  int depth_ = 0;  // 1 inside the root
  bool text_ = false;
  bool blank_ = true;
  bool in_cdata_ = false;
  bool refused_ = false;
  std::size_t events_ = 0;
};

// What a byte may be in the plain form: a blank, part of a name (ASCII only and no colon: any
// other byte ends the name, and a name must be followed by a blank, '=', '/' or '>', so a name
// with more in it is not the plain form), a byte of an attribute value by itself (printable
// ASCII but '<', '&' and the quotes).
constexpr std::uint8_t kBlank = 1, kNamePart = 2, kValueByte = 4;
constexpr std::array<std::uint8_t, 256> kByteKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (const unsigned char c : {' ', '\t', '\n', '\r'}) kinds[c] = kBlank;
  for (int c = 0x20; c < 0x7F; ++c)
    if (c != '<' && c != '&' && c != '"' && c != '\'') kinds[c] |= kValueByte;
  for (int c = 0; c < 256; ++c)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-' || c == '.')
      kinds[c] |= kNamePart;
  return kinds;
}();

bool is_blank(char c) { return (kByteKinds[static_cast<unsigned char>(c)] & kBlank) != 0; }
bool is_name_char(char c) { return (kByteKinds[static_cast<unsigned char>(c)] & kNamePart) != 0; }

// The attributes of one element of the plain form, in the document's order.
class PlainAttributes {
 public:
  // False for a second attribute of the same name, or more than the plain form holds.
  bool add(std::string_view name, std::string_view value) {
    if (count_ == kMax) return false;
    for (std::size_t i = 0; i < count_; ++i)
      if (names_[i].view() == name) return false;
    names_[count_] = {name.data(), name.size()};
    values_[count_++] = {value.data(), value.size()};
    return true;
  }
  // By a name the compiler knows, so the comparison needs no call.
  template <std::size_t N>
  std::optional<std::string_view> get(const char (&name)[N]) const {
    for (std::size_t i = 0; i < count_; ++i)
      if (names_[i].size == N - 1 && std::memcmp(names_[i].data, name, N - 1) == 0)
        return values_[i].view();
    return std::nullopt;
  }

 private:
  // Left unset until added: the arrays are made for every element.
  struct Span {
    const char* data;
    std::size_t size;
    std::string_view view() const { return {data, size}; }
  };
  static constexpr std::size_t kMax = 12;
  Span names_[kMax];
  Span values_[kMax];
  std::size_t count_ = 0;
};

// How many bytes the character at `p` takes when it may stand in an attribute value of the plain
// form: printable ASCII but '<' and '&' (the quote is the caller's), or well-formed UTF-8 of an
// XML character. 0: it may not; -1: it goes on past `end`.
int value_char_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = *p;
  if (c < 0x80) return c >= 0x20 && c != 0x7F && c != '<' && c != '&' ? 1 : 0;
  int n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (end - p < n) return -1;
  if (p[1] < low || p[1] > high) return 0;
  for (int i = 2; i < n; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  // U+FFFE and U+FFFF are no XML characters.
  if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;
  return n;
}

// The plain form of a score file, read without a general XML parser: the root and its notes and
// rests as empty elements with blanks between them, the attribute values without references,
// tabs or line breaks. Whatever else a document holds, and whatever the reader would say a word
// about (a skipped node, a refusal), is left to expat, which then reads the document from its
// start: what is read here is exactly what expat's reading gives.
class PlainReader {
 public:
  enum class Step { more, done, other };  // other: not the plain form

  // `bytes`: the document's length, if known; room is made for the elements it usually holds.
  explicit PlainReader(std::size_t bytes) { score_.elements.reserve(bytes / kBytesPerElement); }

  // Reads the complete tags from `from` on and moves it past them; `last`: nothing follows `end`.
  Step feed(const char*& from, const char* end, bool last) {
    const char* p = from;
    for (;;) {
      while (p < end && is_blank(*p)) ++p;
      from = p;
      if (p == end) {
        if (!last) return Step::more;
        return where_ == Where::after_root ? Step::done : Step::other;
      }
      if (*p != '<' || where_ == Where::after_root) return Step::other;
      switch (tag(p, end)) {
        case Scan::ok:
          break;
        case Scan::cut:
          return last ? Step::other : Step::more;
        case Scan::other:
          return Step::other;
      }
    }
  }

  ReadResult result() {
    ReadResult r;
    r.score = std::move(score_);
    return r;
  }

 private:
  enum class Where { before_root, in_root, after_root };
  enum class Scan { ok, cut, other };  // cut: the tag goes on past the end

  // One tag from its '<' at `p`; on ok, `p` is past it.
  Scan tag(const char*& p, const char* end) {
    const char* q = p + 1;
    if (q == end) return Scan::cut;
    if (*q == '/') {
      if (where_ != Where::in_root) return Scan::other;
      const char* name = ++q;
      while (q < end && is_name_char(*q)) ++q;
      if (q == end) return Scan::cut;
      if (std::string_view(name, static_cast<std::size_t>(q - name)) != "skladba")
        return Scan::other;
      while (q < end && is_blank(*q)) ++q;
      if (q == end) return Scan::cut;
      if (*q != '>' || score_.elements.empty()) return Scan::other;
      where_ = Where::after_root;
      p = q + 1;
      return Scan::ok;
    }
    const char* name = q;
    while (q < end && is_name_char(*q)) ++q;
    if (q == end) return Scan::cut;
    const std::string_view element(name, static_cast<std::size_t>(q - name));
    const bool root = where_ == Where::before_root;
    if (root ? element != "skladba" : element != "nota" && element != "pomlka") return Scan::other;
    PlainAttributes atts;
    for (;;) {
      const char* blank = q;
      while (q < end && is_blank(*q)) ++q;
      if (q == end) return Scan::cut;
      if (*q == '/') {
        if (root) return Scan::other;  // a root without child nodes
        if (q + 1 == end) return Scan::cut;
        if (q[1] != '>') return Scan::other;
        q += 2;
        break;
      }
      if (*q == '>') {
        if (!root) return Scan::other;  // a note with content
        ++q;
        break;
      }
      if (q == blank) return Scan::other;  // attributes stand apart
      name = q;
      if (!((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_')) return Scan::other;
      while (q < end && is_name_char(*q)) ++q;
      if (q == end) return Scan::cut;
      const std::string_view attribute(name, static_cast<std::size_t>(q - name));
      // A namespace declaration or another name XML keeps for itself (a prefix ends the name at
      // its colon, which no blank or '=' follows).
      const bool reserved = attribute.size() >= 3 && (attribute[0] | 0x20) == 'x' &&
                            (attribute[1] | 0x20) == 'm' && (attribute[2] | 0x20) == 'l';
      if (reserved) return Scan::other;
      while (q < end && is_blank(*q)) ++q;
      if (q == end) return Scan::cut;
      if (*q++ != '=') return Scan::other;
      while (q < end && is_blank(*q)) ++q;
      if (q == end) return Scan::cut;
      const char quote = *q++;
      if (quote != '"' && quote != '\'') return Scan::other;
      const char* value = q;
      const auto* u = reinterpret_cast<const unsigned char*>(q);
      const auto* u_end = reinterpret_cast<const unsigned char*>(end);
      for (;;) {
        while (u < u_end && (kByteKinds[*u] & kValueByte) != 0) ++u;
        if (u == u_end || *u == quote) break;
        if (*u == '"' || *u == '\'') {  // the other quote
          ++u;
          continue;
        }
        const int n = value_char_length(u, u_end);
        if (n < 0) return Scan::cut;
        if (n == 0) return Scan::other;
        u += n;
      }
      if (u == u_end) return Scan::cut;
      q = reinterpret_cast<const char*>(u);
      if (!atts.add(attribute, std::string_view(value, static_cast<std::size_t>(q - value))))
        return Scan::other;
      ++q;
    }
    try {
      if (root ? read_root(score_, atts) : read_child(score_, element == "nota", atts))
        return Scan::other;
    } catch (const Failure&) {
      return Scan::other;
    }
    if (root) where_ = Where::in_root;
    p = q;
    return Scan::ok;
  }

  // A note as the program writes it, on a line of its own.
  static constexpr std::size_t kBytesPerElement = 28;

  Where where_ = Where::before_root;
  Score score_;
};

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

Parser make_parser() {
  Parser parser(XML_ParserCreateNS(nullptr, kNsSeparator));
  if (!parser) throw std::bad_alloc();
  XML_SetReturnNSTriplet(parser.get(), XML_TRUE);  // to tell a prefixed root
  return parser;
}

ReadResult failed(const char* message, std::string reason = {}) {
  ReadResult result;
  result.error = message;
  result.reason = std::move(reason);
  return result;
}

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

namespace detail {

std::optional<ReadResult> read_plain(std::string_view xml) {
  PlainReader plain(xml.size());
  const char* from = xml.data();
  if (plain.feed(from, xml.data() + xml.size(), true) != PlainReader::Step::done)
    return std::nullopt;
  return plain.result();
}

ReadResult read_with_expat(std::string_view xml) {
  if (xml.empty()) return failed(msg::kCannotRead, msg::why::kEmptyFile);
  try {
    const Parser parser = make_parser();
    ScoreBuilder builder(parser.get());
    bool ok = true;
    // The parser takes lengths as int: a longer document goes in pieces.
    constexpr std::size_t kPiece = std::numeric_limits<int>::max() / 2;
    do {
      const std::string_view piece = xml.substr(0, kPiece);
      xml.remove_prefix(piece.size());
      ok = XML_Parse(parser.get(), piece.data(), static_cast<int>(piece.size()),
                     xml.empty() ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    } while (ok && !xml.empty());
    return builder.finish(ok);
  } catch (const std::bad_alloc&) {
    return failed(msg::kCannotRead);
  }
}

}  // namespace detail

ReadResult nacti_text(std::string_view xml) {
  try {
    if (std::optional<ReadResult> plain = detail::read_plain(xml)) return std::move(*plain);
  } catch (const std::bad_alloc&) {
    return failed(msg::kCannotRead);
  }
  return detail::read_with_expat(xml);
}

ReadResult nacti(const std::string& path) {
  try {
    if (std::string why = unreadable_reason(path); !why.empty())
      return failed(msg::kCannotRead, std::move(why));
    const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return failed(msg::kCannotRead, system_reason(errno));
    // A regular file can be read again from its start: the plain form first.
    struct stat st;
    if (::fstat(::fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode)) {
      // As long as the file and a byte (so the first read that ends it says so), at most a
      // piece; left unset, as fread fills what is used.
      std::size_t room = std::min(static_cast<std::size_t>(st.st_size) + 1, kPlainPieceBytes);
      std::unique_ptr<char[]> buffer(new char[room]);
      std::size_t have = 0;
      PlainReader plain(static_cast<std::size_t>(st.st_size));
      for (;;) {
        if (have == room) {  // one tag fills it
          std::unique_ptr<char[]> wider(new char[2 * room]);
          std::memcpy(wider.get(), buffer.get(), have);
          buffer = std::move(wider);
          room *= 2;
        }
        const std::size_t want = room - have;
        const std::size_t n = std::fread(buffer.get() + have, 1, want, file.get());
        if (n < want && std::ferror(file.get()))
          return failed(msg::kCannotRead, system_reason(errno));
        have += n;
        const char* from = buffer.get();
        const PlainReader::Step step = plain.feed(from, buffer.get() + have, n < want);
        if (step == PlainReader::Step::done) return plain.result();
        if (step == PlainReader::Step::other) break;
        const auto used = static_cast<std::size_t>(from - buffer.get());
        std::memmove(buffer.get(), from, have - used);
        have -= used;
      }
      std::rewind(file.get());
    }
    const Parser parser = make_parser();
    ScoreBuilder builder(parser.get());
    // Read straight into the parser's own buffer: no copy of a long score. The parser scans
    // an unfinished token again from its start with every piece, so while one token goes on
    // (no event in the last piece) each piece is twice the last: any token costs a bounded
    // number of scans of itself.
    std::size_t piece = kChunkBytes;
    for (;;) {
      void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(piece));
      if (!buffer) return failed(msg::kCannotRead);
      const std::size_t n = std::fread(buffer, 1, piece, file.get());
      if (n < piece && std::ferror(file.get()))
        return failed(msg::kCannotRead, system_reason(errno));
      const bool last = n < piece;
      const std::size_t events_before = builder.events();
      if (XML_ParseBuffer(parser.get(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
          XML_STATUS_OK)
        return builder.finish(false);
      if (last) return builder.finish(true);
      piece = builder.events() == events_before ? std::min(piece * 2, kMaxChunkBytes) : kChunkBytes;
    }
  } catch (const std::bad_alloc&) {
    return failed(msg::kCannotRead);
  }
}

}  // namespace ruvy
