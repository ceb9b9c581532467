// The floor of a PNG export without Qt: process start, the bare parse of the score, and a fast
// PNG encode of the finished grey image (read raw from a file the benchmark prepared).
// Usage: ruvy_floor_png SCORE RAW WIDTH HEIGHT OUT
#include <expat.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string slurp(const char* path) {
  std::string out;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

void on_start(void* data, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(data); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string score = slurp(argv[1]);
  long elements = 0;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &elements);
  XML_SetStartElementHandler(parser, on_start);
  const bool ok = XML_Parse(parser, score.data(), static_cast<int>(score.size()), 1) != 0;
  XML_ParserFree(parser);
  if (!ok || elements == 0) return 1;

  const std::string raw = slurp(argv[2]);
  const auto width = static_cast<std::uint32_t>(std::atoi(argv[3]));
  const auto height = static_cast<std::uint32_t>(std::atoi(argv[4]));
  if (raw.size() != std::size_t{width} * height) return 1;
  FILE* out = std::fopen(argv[5], "wb");
  if (!out) return 1;
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_png_file(ctx, out);
  // The fastest settings: no row filters, zlib's fastest level.
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
  spng_set_ihdr(ctx, &ihdr);
  const int err =
      spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  spng_ctx_free(ctx);
  return std::fclose(out) == 0 && err == 0 ? 0 : 1;
}
