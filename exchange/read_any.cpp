#include "exchange/read_any.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "exchange/abc_reader.h"
#include "exchange/midi_reader.h"
#include "exchange/musicxml_reader.h"
#include "exchange/mxl.h"

namespace ruvy::exchange {

namespace {

namespace fs = std::filesystem;

bool has_extension(const std::string& path, std::string_view ext) {
  const std::string e = fs::path(path).extension().string();
  if (e.size() != ext.size()) return false;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(e[i])) != ext[i]) return false;
  }
  return true;
}

bool is_musicxml_root(const std::string& root) {
  return root == "score-partwise" || root == "score-timewise";
}

// The root element of a file, reading only as far as it (a MusicXML doctype comes first).
std::string file_root(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return root_name(in, std::size_t{1} << 20);
}

// The first bytes of a file, to tell ABC by its X: field.
std::string file_head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

// Whether the file begins as a MIDI file does; false when it cannot be read. Only a regular
// file is looked into: what a pipe gives is read once, by its reader.
bool midi_header(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, sizeof head);
  return in.gcount() == sizeof head && is_midi_header(std::string_view(head, sizeof head));
}

}  // namespace

bool is_midi_path(const std::string& path) {
  if (has_extension(path, ".mid") || has_extension(path, ".midi")) return true;
  if (has_extension(path, ".mxl") || has_extension(path, ".musicxml") ||
      has_extension(path, ".abc"))
    return false;
  return midi_header(path);
}

Opened read_any(const std::string& path, const ReadOptions& options) {
  if (has_extension(path, ".abc"))
    return {read_abc_file(path, options.tune, options.tune_repeat), Format::abc};
  if (has_extension(path, ".mxl")) return {read_mxl(path), Format::musicxml};
  if (has_extension(path, ".musicxml")) return {read_musicxml_file(path), Format::musicxml};
  if (is_midi_path(path)) return {read_midi_file(path, options.track), Format::midi};
  if (has_extension(path, ".xml") && is_musicxml_root(file_root(path))) {
    return {read_musicxml_file(path), Format::musicxml};
  }
  if (!has_extension(path, ".xml") && looks_like_abc(file_head(path)))
    return {read_abc_file(path, options.tune, options.tune_repeat), Format::abc};
  return {nacti(path), Format::skladba};
}

std::vector<AbcTune> abc_tunes_in(const std::string& path) {
  const bool abc =
      has_extension(path, ".abc") ||
      (!has_extension(path, ".mxl") && !has_extension(path, ".musicxml") &&
       !has_extension(path, ".xml") && !is_midi_path(path) && looks_like_abc(file_head(path)));
  std::error_code ec;
  if (!abc || !fs::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return abc_tunes(text);
}

std::vector<MidiTrack> midi_tracks_in(const std::string& path) {
  std::error_code ec;
  if (!is_midi_path(path) || !fs::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return midi_tracks(bytes);
}

Opened read_any_text(std::string_view text, const ReadOptions& options) {
  if (is_midi_header(text)) return {read_midi_bytes(text, options.track), Format::midi};
  if (looks_like_abc(text))
    return {read_abc_text(text, options.tune, options.tune_repeat), Format::abc};
  if (is_musicxml_root(root_name(text))) return {read_musicxml_text(text), Format::musicxml};
  return {nacti_text(text), Format::skladba};
}

std::string skladba_path_beside(const std::string& musicxml_path) {
  const fs::path source(musicxml_path);
  fs::path stem = source;
  stem.replace_extension();
  std::error_code ec;
  for (int n = 0;; ++n) {
    fs::path candidate = stem;
    candidate += n == 0 ? std::string(".xml") : "-" + std::to_string(n) + ".xml";
    if (candidate != source && !fs::exists(fs::symlink_status(candidate, ec))) {
      return candidate.string();
    }
  }
}

}  // namespace ruvy::exchange
