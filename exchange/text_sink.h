#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ruvy::exchange {

// Where a writer's text goes, in pieces of up to about 64 KiB: a long score is written out as
// it is made instead of being held whole.
using TextSink = std::function<void(std::string_view)>;

// Collects text and hands it to the sink in large pieces.
class Chunked {
 public:
  explicit Chunked(const TextSink& sink) : sink_(sink) { text_.reserve(kChunk + 1024); }
  ~Chunked() = default;
  std::string& text() { return text_; }
  // Call between items: passes the text on once a chunk is full.
  void maybe_flush() {
    if (text_.size() >= kChunk) flush();
  }
  void flush() {
    if (!text_.empty()) sink_(text_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  const TextSink& sink_;
  std::string text_;
};

}  // namespace ruvy::exchange
