#include "score/writer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

#include "score/messages.h"

namespace ruvy {

namespace {

// Eighths as quarter beats, to one decimal place, without trailing zeros: 8 -> "4", 3 -> "1.5".
void append_quarter_beats(std::string& out, float delka) {
  if (!std::isfinite(delka)) {
    out += '0';
    return;
  }
  const long long tenths = std::llround(static_cast<double>(delka) * 5.0);
  const unsigned long long magnitude =
      tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths) : tenths;
  if (tenths < 0) out += '-';
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 10).ptr;
  out.append(digits, end);
  if (magnitude % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + magnitude % 10);
  }
}

std::filesystem::path temp_beside(const std::filesystem::path& target) {
  static std::mt19937_64 rng{std::random_device{}()};
  char suffix[20];
  std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(rng()));
  // The name only tells a leftover apart; shortened, so that a name near the length limit still
  // leaves room for the temporary one (cut between characters, not inside one).
  std::string name = target.filename().string();
  constexpr std::size_t kKept = 64;
  if (name.size() > kKept) {
    std::size_t cut = kKept;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  std::filesystem::path tmp = target;
  tmp.replace_filename("." + name + suffix + ".tmp");
  return tmp;
}

// Writes through a symbolic link rather than replacing the link itself.
std::filesystem::path resolve_target(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    auto real = std::filesystem::canonical(path, ec);
    if (!ec) return real;
  }
  return path;
}

bool write_all(std::FILE* f, std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) return false;
  if (std::fflush(f) != 0) return false;
#if __has_include(<unistd.h>)
  // The new content must be on disk before the rename makes it the file.
  if (::fsync(::fileno(f)) != 0) return false;
#endif
  return true;
}

}  // namespace

std::string sestav_xml(const Score& score) {
  std::string out;
  out.reserve(32 + score.elements.size() * 40);
  out += "<skladba takt=\"";
  out += std::to_string(score.takt);
  out += "/4\">\r\n";
  for (const Element& e : score.elements) {
    if (e.is_note == 1) {
      out += "  <nota delka=\"";
      append_quarter_beats(out, e.delka);
      out += "\" vyska=\"";
      out += pitch_name(e.vyska);
      out += "\"/>\r\n";
    } else {
      out += "  <pomlka delka=\"";
      append_quarter_beats(out, e.delka);
      out += "\"/>\r\n";
    }
  }
  out += "</skladba>";
  return out;
}

void write_file_atomic(const std::string& path, std::string_view text) {
  const SaveError error(msg::kCannotSave + path);
  if (path.empty()) throw error;
  const std::filesystem::path target = resolve_target(path);
#if __has_include(<unistd.h>)
  // The rename would get past a file's own write protection: refuse as a plain write would.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) throw error;
#endif

  std::filesystem::path tmp;
  std::FILE* f = nullptr;
  for (int attempt = 0; attempt < 16 && !f; ++attempt) {
    tmp = temp_beside(target);
    f = std::fopen(tmp.c_str(), "wbx");  // exclusive: never reuse someone else's file
    if (!f && errno != EEXIST) break;
  }
  if (!f) throw error;

  bool ok = write_all(f, text);
  ok = std::fclose(f) == 0 && ok;

  std::error_code ec;
  if (ok) {
    // Keep the permissions of the file being replaced.
    const auto status = std::filesystem::status(target, ec);
    if (!ec && std::filesystem::is_regular_file(status))
      std::filesystem::permissions(tmp, status.permissions(), ec);
    ec.clear();
    std::filesystem::rename(tmp, target, ec);
    ok = !ec;
  }
  if (!ok) {
    std::filesystem::remove(tmp, ec);
    throw error;
  }
}

}  // namespace ruvy
