#include "score/reader.h"

#include <pugixml.hpp>

#include <filesystem>
#include <iterator>
#include <limits>
#include <new>

#include "score/messages.h"
#include "score/number.h"

namespace ruvy {

namespace {

// Comments, processing instructions and CDATA are children like any element; whitespace-only
// text is dropped (no parse_ws_pcdata), so an indented file has only its elements. Fragment mode
// keeps stray text beside the root, so it can be refused as not XML. pugixml never
// reads a DTD nor resolves an external entity; the DOCTYPE is skipped.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes |
                                   pugi::parse_wconv_attribute | pugi::parse_eol |
                                   pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

constexpr int kMaxEighths = std::numeric_limits<std::int16_t>::max();

struct Failure {};

std::string_view local_name(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The name a skipped node is reported under: an element's or a processing instruction's local
// name; comments and text have none.
std::string_view reported_name(const pugi::xml_node& node) {
  if (node.type() == pugi::node_element || node.type() == pugi::node_pi)
    return local_name(node.name());
  return {};
}

// Names go into messages on a terminal or in a dialog: keep them valid UTF-8.
std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 0;
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t j = 1; ok && j < len; ++j)
      ok = (static_cast<unsigned char>(s[i + j]) & 0xC0) == 0x80;
    if (ok && len > 1) {
      // Reject overlong forms, surrogates and code points past U+10FFFF.
      std::uint32_t cp = c & (0x7F >> len);
      for (std::size_t j = 1; j < len; ++j)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
      static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return out;
}

// The file's delka (quarter beats) as eighths. A negative or out-of-range value fails.
float read_delka(std::string_view text) {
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

std::string_view required(const pugi::xml_node& node, const char* name) {
  const auto attr = node.attribute(name);
  if (!attr) throw Failure{};
  return attr.value();
}

ReadResult read_document(const pugi::xml_document& doc) {
  ReadResult result;
  Score& score = result.score;
  try {
    // Exactly one root element and no text beside it: anything else is not a score file.
    pugi::xml_node root;
    for (const auto& node : doc.children()) {
      if (node.type() == pugi::node_element) {
        if (root) throw Failure{};
        root = node;
      } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        throw Failure{};
      }
    }
    if (!root || std::string_view(root.name()) != "skladba") throw Failure{};

    const std::string_view takt = required(root, "takt");
    if (takt == "4/4")
      score.takt = 4;
    else if (takt == "3/4")
      score.takt = 3;
    else if (takt == "5/4")
      score.takt = 5;
    else {
      result.error = msg::kBadBarLength;
      return result;
    }

    if (!root.first_child()) throw Failure{};
    for (const auto& child : root.children()) {
      Element& slot = score.elements.emplace_back();
      const std::string_view name =
          child.type() == pugi::node_element ? local_name(child.name()) : std::string_view{};
      const bool is_note = name == "nota";
      if (!is_note && name != "pomlka") {
        result.messages.push_back(msg::kSkipping + valid_utf8(reported_name(child)));
        continue;
      }
      slot.delka = read_delka(required(child, "delka"));
      slot.is_note = is_note ? 1 : 0;
      if (is_note) {
        const auto code = pitch_code(required(child, "vyska"));
        if (!code) throw Failure{};
        slot.vyska = *code;
        if (*code < score.min_vyska) score.min_vyska = *code;
        if (*code > score.max_vyska) score.max_vyska = *code;
      }
    }
  } catch (const Failure&) {
    result.error = msg::kCannotRead;
  }
  return result;
}

ReadResult failed(const char* message) {
  ReadResult result;
  result.error = message;
  return result;
}

}  // namespace

ReadResult nacti_text(std::string_view xml) {
  try {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), kParseOptions, pugi::encoding_auto))
      return failed(msg::kCannotRead);
    return read_document(doc);
  } catch (const std::bad_alloc&) {
    return failed(msg::kCannotRead);
  }
}

ReadResult nacti(const std::string& path) {
  try {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return failed(msg::kCannotRead);
    // pugixml reads the file straight into its own buffer: no extra copies of a long score.
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str(), kParseOptions, pugi::encoding_auto))
      return failed(msg::kCannotRead);
    return read_document(doc);
  } catch (const std::exception&) {
    return failed(msg::kCannotRead);
  }
}

}  // namespace ruvy
