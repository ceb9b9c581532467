#include "render/bmp.h"

#include <gtest/gtest.h>

#include "tests/render/fixture.h"

namespace ruvy {
namespace {

using testing::make_bmp;

constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff,
                        kWhite = 0xffffffff, kBlack = 0xff000000;

struct DecodeCase {
  const char* name;
  std::vector<std::uint8_t> file;
  int width, height;
  std::vector<std::uint32_t> pixels;  // top row first
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesSizeAndPixelsTopRowFirst) {
  const DecodeCase& c = GetParam();
  const Bitmap bmp = decode_bmp(c.file);
  EXPECT_EQ(bmp.width, c.width);
  EXPECT_EQ(bmp.height, c.height);
  EXPECT_EQ(bmp.pixels, c.pixels);
}

// Stored rows are bottom-up unless the height is negative; rows pad to 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    Formats, Decode,
    ::testing::Values(
        DecodeCase{"bgr24_bottom_up",
                   make_bmp(2, 2, 24,
                            {0, 0, 255, 0, 255, 0, 0, 0,        // bottom: red, green
                             255, 0, 0, 255, 255, 255, 0, 0}),  // top: blue, white
                   2,
                   2,
                   {kBlue, kWhite, kRed, kGreen}},
        DecodeCase{"bgr24_top_down",
                   make_bmp(1, -2, 24, {0, 0, 255, 0, 255, 0, 0, 0}),
                   1,
                   2,
                   {kRed, kBlue}},
        DecodeCase{"bgrx32_plain_is_opaque",
                   make_bmp(2, 1, 32, {0, 255, 0, 0, 255, 255, 255, 0}),
                   2,
                   1,
                   {kGreen, kWhite}},
        DecodeCase{"bitfields32_with_alpha",
                   make_bmp(1, 1, 32, {0x11, 0x22, 0x33, 0x80},
                            {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, 6),
                   1,
                   1,
                   {0x80332211}},
        DecodeCase{
            "bitfields32_rgba_order",
            make_bmp(1, 1, 32, {0xff, 0x33, 0x22, 0x11}, {0xff000000, 0x00ff0000, 0x0000ff00}, 3),
            1,
            1,
            {0xff112233}},
        DecodeCase{"paletted8",
                   make_bmp(3, 1, 8, {1, 0, 1, 0}, {0x00ffffff, 0x00000000}, 0, 2),
                   3,
                   1,
                   {kBlack, kWhite, kBlack}},
        DecodeCase{
            "paletted4",
            make_bmp(3, 1, 4, {0x10, 0x20, 0, 0}, {0x00ffffff, 0x00000000, 0x00ff0000}, 0, 3),
            3,
            1,
            {kBlack, kWhite, kRed}},
        DecodeCase{
            "paletted1",
            make_bmp(10, 1, 1, {0b10100000, 0b01000000, 0, 0}, {0x00ffffff, 0x00000000}),
            10,
            1,
            {kBlack, kWhite, kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kBlack}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::vector<std::uint8_t> file;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class Reject : public ::testing::TestWithParam<BadCase> {};

TEST_P(Reject, ThrowsBmpError) { EXPECT_THROW(decode_bmp(GetParam().file), BmpError); }

std::vector<std::uint8_t> with_magic(std::vector<std::uint8_t> file, char a, char b) {
  file[0] = static_cast<std::uint8_t>(a);
  file[1] = static_cast<std::uint8_t>(b);
  return file;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> file, std::size_t bytes) {
  file.resize(file.size() - bytes);
  return file;
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, Reject,
    ::testing::Values(BadCase{"empty", {}},
                      BadCase{"wrong_magic", with_magic(testing::white_bmp(2, 2), 'P', 'K')},
                      BadCase{"truncated_pixels", cut(testing::white_bmp(2, 2), 1)},
                      BadCase{"zero_width", make_bmp(0, 1, 24, {0, 0, 0, 0})},
                      BadCase{"zero_height", make_bmp(1, 0, 24, {})},
                      BadCase{"rle_compressed", make_bmp(1, 1, 8, {0, 0, 0, 0}, {0}, 1, 1)},
                      BadCase{"depth16", make_bmp(1, 1, 16, {0, 0, 0, 0})},
                      BadCase{"palette_index_past_palette",
                              make_bmp(1, 1, 8, {5, 0, 0, 0}, {0, 0}, 0, 2)},
                      BadCase{"huge_size_claimed", make_bmp(100000, 100000, 24, {0, 0, 0, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBmp, MissingFileThrows) { EXPECT_THROW(read_bmp("/nonexistent/ruvy/klic.bmp"), BmpError); }

TEST(ReadBmp, ReadsAFileFromDisk) {
  testing::AppDir dir;
  dir.put("klic.bmp", 5, 7);
  const Bitmap bmp = read_bmp(dir.file("klic.bmp"));
  EXPECT_EQ(bmp.width, 5);
  EXPECT_EQ(bmp.height, 7);
  EXPECT_EQ(bmp.at(4, 6), kWhite);
}

}  // namespace
}  // namespace ruvy
