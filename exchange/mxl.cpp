// Compressed MusicXML: a zip archive whose META-INF/container.xml names the score.
#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "exchange/messages.h"
#include "exchange/musicxml_reader.h"
#include "exchange/musicxml_writer.h"
#include "exchange/mxl.h"
#include "score/reasons.h"
// Last: it turns the zip_* calls into calls through the loaded library.
#include "exchange/zip_on_demand.h"

namespace ruvy::exchange {

namespace {

// The largest score the writer can make (5 million drawn items) packs far below this.
constexpr std::uint64_t kMaxMemberRatio = 512;
constexpr std::uint64_t kMinMemberLimit = std::uint64_t{64} << 20;
constexpr std::uint64_t kMaxMemberLimit = std::uint64_t{2} << 30;

std::string mib(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); }

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// nullopt when the entry cannot be read; `too_big` set when it inflates past `limit`.
std::optional<std::string> read_entry(zip_t* z, zip_uint64_t index, std::uint64_t limit,
                                      bool& too_big) {
  std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(z, index, 0));
  if (!f) return std::nullopt;
  std::string data;
  char buf[1 << 16];
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (data.size() + static_cast<zip_uint64_t>(n) > limit) {
      too_big = true;
      return std::nullopt;
    }
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

struct Container {
  XML_Parser parser;
  std::string path;
};

void XMLCALL on_rootfile(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* c = static_cast<Container*>(data);
  std::string_view n(name);
  if (n != "rootfile" || !c->path.empty()) return;
  const XML_Char* full = nullptr;
  const XML_Char* type = nullptr;
  for (; *atts; atts += 2) {
    if (std::string_view(atts[0]) == "full-path") full = atts[1];
    if (std::string_view(atts[0]) == "media-type") type = atts[1];
  }
  // The first root file is the score unless it says it is something else (a PDF, say).
  if (full && (!type || std::string_view(type).find("musicxml") != std::string_view::npos)) {
    c->path = full;
    XML_StopParser(c->parser, XML_FALSE);
  }
}

std::string container_root(const std::string& xml) {
  XML_Parser p = XML_ParserCreate(nullptr);
  if (!p) return {};
  Container c{p, {}};
  XML_SetUserData(p, &c);
  XML_SetStartElementHandler(p, on_rootfile);
  XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  XML_ParserFree(p);
  return c.path;
}

ReadResult failure(std::string_view reason) {
  ReadResult r;
  r.error = std::string(msg::kNotMusicXml) + std::string(reason);
  return r;
}

ReadResult too_big_failure(std::uint64_t limit) {
  return failure(std::string(msg::kTooBig) + mib(limit) + " MiB");
}

}  // namespace

std::uint64_t mxl_member_limit(std::uint64_t archive_bytes) {
  const std::uint64_t grown = archive_bytes > kMaxMemberLimit / kMaxMemberRatio
                                  ? kMaxMemberLimit
                                  : archive_bytes * kMaxMemberRatio;
  return std::clamp(grown, kMinMemberLimit, kMaxMemberLimit);
}

namespace {

struct SourceFreer {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

[[noreturn]] void cannot_pack() { throw std::runtime_error(msg::kCannotPack); }

void add(zip_t* z, const char* name, const std::string& text, bool stored) {
  zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
  if (!src) cannot_pack();
  const zip_int64_t index = zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(src);
    cannot_pack();
  }
  if (stored && zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
    cannot_pack();
}

}  // namespace

std::string to_mxl(const Score& score, std::string_view title) {
  const std::string musicxml = to_musicxml(score, title);
  static const std::string kMimetype = "application/vnd.recordare.musicxml";
  static const std::string kContainer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<container>\n"
      "  <rootfiles>\n"
      "    <rootfile full-path=\"score.musicxml\" "
      "media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
      "  </rootfiles>\n"
      "</container>\n";

  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFreer> buffer(
      zip_source_buffer_create(nullptr, 0, 0, &error));
  zip_error_fini(&error);
  if (!buffer) cannot_pack();
  zip_source_keep(buffer.get());  // the archive's close must leave the bytes to read
  zip_error_init(&error);
  zip_t* z = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!z) {
    zip_source_free(buffer.get());  // the reference kept for the archive it never became
    cannot_pack();
  }
  try {
    // The mimetype comes first and uncompressed, so a reader can tell the file by its bytes.
    add(z, "mimetype", kMimetype, true);
    add(z, "META-INF/container.xml", kContainer, false);
    add(z, "score.musicxml", musicxml, false);
  } catch (...) {
    zip_discard(z);
    throw;
  }
  if (zip_close(z) != 0) {
    zip_discard(z);
    cannot_pack();
  }

  zip_stat_t st;
  if (zip_source_stat(buffer.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
      zip_source_open(buffer.get()) != 0) {
    cannot_pack();
  }
  std::string bytes(st.size, '\0');
  const zip_int64_t n = zip_source_read(buffer.get(), bytes.data(), st.size);
  zip_source_close(buffer.get());
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) cannot_pack();
  // What the reader would refuse is not written: everything written reads back.
  const std::uint64_t limit = mxl_member_limit(bytes.size());
  if (musicxml.size() > limit)
    throw std::runtime_error(std::string(msg::kCannotPack) + ": " + msg::kTooBig + mib(limit) +
                             " MiB");
  return bytes;
}

ReadResult read_mxl(const std::string& path) {
  if (const std::string why = unreadable_reason(path); !why.empty()) return failure(why);
  std::error_code size_error;
  const std::uint64_t archive_bytes = std::filesystem::file_size(path, size_error);
  const std::uint64_t limit = mxl_member_limit(size_error ? 0 : archive_bytes);
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(path.c_str(), ZIP_RDONLY, &err));
  if (!z)
    return failure(err == ZIP_ER_OPEN || err == ZIP_ER_NOENT ? msg::kCannotOpen : msg::kBadMxl);

  bool too_big = false;
  zip_int64_t index = -1;
  const zip_int64_t container = zip_name_locate(z.get(), "META-INF/container.xml", 0);
  if (container >= 0) {
    const auto text = read_entry(z.get(), static_cast<zip_uint64_t>(container), limit, too_big);
    if (!text) return too_big ? too_big_failure(limit) : failure(msg::kBadMxl);
    const std::string root = container_root(*text);
    if (!root.empty()) index = zip_name_locate(z.get(), root.c_str(), 0);
  }
  if (index < 0) {
    // No usable container: the first MusicXML file outside META-INF.
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n && index < 0; ++i) {
      const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
      if (!name) continue;
      const std::string_view s(name);
      if (s.starts_with("META-INF/")) continue;
      if (s.ends_with(".musicxml") || s.ends_with(".xml")) index = i;
    }
  }
  if (index < 0) return failure(msg::kNoRootFile);
  const auto score = read_entry(z.get(), static_cast<zip_uint64_t>(index), limit, too_big);
  if (!score) return too_big ? too_big_failure(limit) : failure(msg::kBadMxl);
  return read_musicxml_text(*score);
}

}  // namespace ruvy::exchange
