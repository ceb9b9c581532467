#include "score/model.h"

#include <limits>

namespace ruvy {

std::optional<TimeSignature> read_time_signature(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view unit = text.substr(slash + 1);
  if (unit != "4" && unit != "8" && unit != "2") return std::nullopt;
  text = text.substr(0, slash);
  if (text.empty()) return std::nullopt;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
  }
  if (n < 1 || (unit != "4" && n > kMaxSignatureBeats)) return std::nullopt;
  return TimeSignature{static_cast<std::int16_t>(n), static_cast<std::int8_t>(unit[0] - '0')};
}

SongText::SongText(const SongText& other)
    : texts_(other.texts_ ? std::make_unique<Texts>(*other.texts_) : nullptr) {}

SongText& SongText::operator=(const SongText& other) {
  if (this != &other) texts_ = other.texts_ ? std::make_unique<Texts>(*other.texts_) : nullptr;
  return *this;
}

void SongText::set_slabika(std::string_view text) {
  if (!texts_ && text.empty()) return;
  if (!texts_) texts_ = std::make_unique<Texts>();
  texts_->slabika = text;
  drop_if_empty();
}

void SongText::set_akord(std::string_view text) {
  if (!texts_ && text.empty()) return;
  if (!texts_) texts_ = std::make_unique<Texts>();
  texts_->akord = text;
  drop_if_empty();
}

void SongText::drop_if_empty() {
  if (texts_ && texts_->slabika.empty() && texts_->akord.empty()) texts_.reset();
}

bool has_song_text(const Score& score) {
  for (const Element& e : score.elements)
    if (!e.text.empty()) return true;
  return false;
}

}  // namespace ruvy
