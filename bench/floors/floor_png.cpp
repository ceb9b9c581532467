// The floor of a PNG export without Qt: process start, the bare parse of the score, and a fast
// PNG encode of the finished grey image (read raw from a file the benchmark prepared).
// With --sync first, the PNG is written as durably as the program writes it: to a temporary
// file synced before its rename, the folder synced after.
// Usage: ruvy_floor_png [--sync] SCORE RAW WIDTH HEIGHT OUT
#include <expat.h>
#include <fcntl.h>
#include <spng.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  const bool sync = argc == 7 && std::strcmp(argv[1], "--sync") == 0;
  if (sync) {
    --argc;
    ++argv;
  }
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
  const std::string target = argv[5];
  const std::string written = sync ? target + ".tmp" : target;
  FILE* out = std::fopen(written.c_str(), "wb");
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
  if (err != 0) return 1;
  if (sync && (std::fflush(out) != 0 || fsync(fileno(out)) != 0)) return 1;
  if (std::fclose(out) != 0) return 1;
  if (!sync) return 0;
  if (std::rename(written.c_str(), target.c_str()) != 0) return 1;
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  const bool synced = dir >= 0 && fsync(dir) == 0;
  if (dir >= 0) close(dir);
  return synced ? 0 : 1;
}
