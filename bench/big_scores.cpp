#include "bench/big_scores.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "exchange/lilypond_writer.h"
#include "score/reader.h"
#include "score/save_file.h"
#include "score/writer.h"

namespace ruvy::bench {

namespace {

std::vector<Element> example_elements() {
  std::vector<Element> all;
  for (const char* name : {"ach-synku.xml", "pec-nam-spadla.xml", "tanec-v-peti.xml"}) {
    ReadResult r = nacti(std::string(RUVY_SOURCE_DIR) + "/examples/" + name);
    if (!r.ok()) throw std::runtime_error("cannot read example " + std::string(name));
    all.insert(all.end(), r.score.elements.begin(), r.score.elements.end());
  }
  return all;
}

// A folder made for this run, removed with what is in it when the run ends.
struct OwnFolder {
  std::filesystem::path path;
  OwnFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "ruvy-bench-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr)
      throw std::runtime_error("cannot make a scratch folder in " + name);
    path = name;
  }
  ~OwnFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path given = [] {
    const char* dir = std::getenv("RUVY_BENCH_DIR");
    return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::path();
  }();
  if (!given.empty()) {
    std::filesystem::create_directories(given);
    return given;
  }
  static const OwnFolder own;
  return own.path;
}

Score big_score(std::size_t n) {
  static const std::vector<Element> pattern = example_elements();
  Score s;
  s.takt = 4;
  s.elements.reserve(n);
  for (std::size_t i = 0; i < n; ++i) s.elements.push_back(pattern[i % pattern.size()]);
  for (const Element& e : s.elements) {
    if (e.is_note == 0) continue;
    if (e.vyska < s.min_vyska) s.min_vyska = e.vyska;
    if (e.vyska > s.max_vyska) s.max_vyska = e.vyska;
  }
  return s;
}

std::string big_score_file(std::size_t n) {
  static std::map<std::size_t, std::string> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  std::string path = (scratch_dir() / ("score-" + std::to_string(n) + ".xml")).string();
  save_file(path, sestav_xml(big_score(n)));
  return made[n] = path;
}

Score mixed_score(std::size_t n) {
  // Eighths per value: eighth, quarter, dotted quarter, half, dotted half, whole, dotted whole.
  static constexpr float kValues[] = {1, 2, 3, 4, 6, 8, 12};
  Score s;
  s.takt = 4;
  s.elements.reserve(n);
  std::uint32_t state = 12345;  // a fixed linear congruential sequence
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (std::size_t i = 0; i < n; ++i) {
    Element e;
    e.delka = kValues[next() % 7];
    e.is_note = next() % 5 != 0;
    e.vyska = e.is_note ? static_cast<std::int16_t>(next() % 27) : 0;  // C to h
    if (e.is_note) {
      s.min_vyska = std::min(s.min_vyska, e.vyska);
      s.max_vyska = std::max<std::int32_t>(s.max_vyska, e.vyska);
    }
    s.elements.push_back(e);
  }
  return s;
}

std::string mixed_score_file(std::size_t n) {
  std::string path = (scratch_dir() / ("mixed-" + std::to_string(n) + ".xml")).string();
  save_file(path, sestav_xml(mixed_score(n)));
  return path;
}

std::string lilypond_text(const Score& score) { return exchange::to_lilypond(score); }

std::string app_dir() { return RUVY_APP_DIR; }

}  // namespace ruvy::bench
