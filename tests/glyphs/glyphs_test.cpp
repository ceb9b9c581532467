// Checks the committed glyph images against the places the program paints them at: an image's
// top-left corner goes to the twip position rounded to the nearest pixel (15 twips each), and the
// staff lines, ledger lines and dots are drawn by the program around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kImages = fs::path(RUVY_SOURCE_DIR) / "glyphs" / "images";

// Just enough of a BMP reader: 24-bit, uncompressed, BITMAPINFOHEADER, bottom-up.
struct Bmp {
  int w = 0, h = 0;
  std::vector<int> grey;  // row-major from the top, 0 black .. 255 white
  int at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 255;
    return grey[static_cast<std::size_t>(y) * w + x];
  }
  bool ink(int x, int y) const { return at(x, y) < 128; }
};

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Returns nothing, and records why, when the file is not the BMP form the program's readers take.
std::optional<Bmp> read_bmp(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(f), {}};
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
    ADD_FAILURE() << file << ": not a BMP file";
    return std::nullopt;
  }
  const auto offset = le(b, 10, 4), header = le(b, 14, 4), bpp = le(b, 28, 2), comp = le(b, 30, 4);
  const auto w = static_cast<std::int32_t>(le(b, 18, 4));
  const auto h = static_cast<std::int32_t>(le(b, 22, 4));
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  EXPECT_EQ(le(b, 2, 4), b.size()) << file << ": size field";
  EXPECT_EQ(header, 40u) << file << ": BITMAPINFOHEADER";
  EXPECT_EQ(le(b, 26, 2), 1u) << file << ": planes";
  EXPECT_EQ(bpp, 24u) << file;
  EXPECT_EQ(comp, 0u) << file << ": uncompressed";
  if (header != 40 || bpp != 24 || comp != 0 || w <= 0 || h <= 0 ||
      offset + stride * static_cast<std::size_t>(h) > b.size()) {
    ADD_FAILURE() << file << ": unusable header or short pixel data";
    return std::nullopt;
  }
  Bmp img;
  img.w = w;
  img.h = h;
  img.grey.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = b.data() + offset + static_cast<std::size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const int bl = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      EXPECT_TRUE(r == g && g == bl) << file << ": grey ink only, at " << x << "," << y;
      img.grey[static_cast<std::size_t>(y) * w + x] = (r + g + bl) / 3;
    }
  }
  return img;
}

int px(double twips) { return static_cast<int>(std::floor(twips / 15 + 0.5)); }

// The ink's vertical extent within columns [x0, x1) (skipping `skip`) and rows [y0, y1).
struct Extent {
  int top = -1, bottom = -1;
};
Extent rows_with_ink(const Bmp& b, int x0, int x1, int y0, int y1, int skip = -1) {
  Extent e;
  for (int y = std::max(y0, 0); y < std::min(y1, b.h); ++y)
    for (int x = x0; x < x1; ++x)
      if (x != skip && b.ink(x, y)) {
        if (e.top < 0) e.top = y;
        e.bottom = y;
        break;
      }
  return e;
}

TEST(Glyphs, AllAreValidAndFitTheirWidths) {
  struct Case {
    const char* name;
    int max_w;  // pixels
  };
  // Natural notes advance 375 twips, those with a sign 525, rests 180; the clef must end before
  // the time signature at 400 twips, which must end before the first note at 750.
  std::vector<Case> cases = {{"klic.bmp", px(400) - px(30)},
                             {"takty/3.bmp", px(750) - px(400)},
                             {"takty/4.bmp", px(750) - px(400)},
                             {"takty/5.bmp", px(750) - px(400)},
                             {"pomlky/1.bmp", 12},
                             {"pomlky/2.bmp", 12},
                             {"pomlky/4.bmp", 12},
                             {"pomlky/8.bmp", 12},
                             {"ruvy/1.bmp", 25},
                             {"ruvy/2.bmp", 25},
                             {"ruvy/4.bmp", 25},
                             {"ruvy/8.bmp", 25},
                             {"ruvy/1U.bmp", 25},
                             {"ruvy/2U.bmp", 25},
                             {"ruvy/4U.bmp", 25},
                             {"ruvy/#1.bmp", 35},
                             {"ruvy/#2.bmp", 35},
                             {"ruvy/#4.bmp", 35},
                             {"ruvy/#8.bmp", 35},
                             {"ruvy/#1U.bmp", 35},
                             {"ruvy/#2U.bmp", 35},
                             {"ruvy/#4U.bmp", 35}};
  static const std::vector<std::string> signed_names = [] {
    std::vector<std::string> names;
    for (const char* sign : {"n", "b"})
      for (const char* v : {"1", "2", "4", "8", "1U", "2U", "4U"})
        names.push_back(std::string("ruvy/") + sign + v + ".bmp");
    return names;
  }();
  for (const std::string& name : signed_names) cases.push_back({name.c_str(), 35});
  // Digits of the other signatures: 150 twips each, two side by side before the first note.
  static const std::vector<std::string> digit_names = [] {
    std::vector<std::string> names;
    for (char d = '0'; d <= '9'; ++d) names.push_back(std::string("takty/cifry/") + d + ".bmp");
    return names;
  }();
  for (const std::string& name : digit_names) cases.push_back({name.c_str(), px(150)});
  // The key signature's signs.
  cases.push_back({"znaky/#.bmp", 10});
  cases.push_back({"znaky/b.bmp", 10});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto img = read_bmp(kImages / c.name);
    ASSERT_TRUE(img);
    EXPECT_LE(img->w, c.max_w);
    EXPECT_EQ(img->at(0, 0), 255) << "white background";
    EXPECT_TRUE(std::any_of(img->grey.begin(), img->grey.end(), [](int g) { return g == 0; }))
        << "black ink";
  }
  // Each bitmap has its vector twin beside it, and there is nothing else.
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(kImages)) {
    if (!e.is_regular_file()) continue;
    ++files;
    const fs::path other =
        fs::path(e.path()).replace_extension(e.path().extension() == ".bmp" ? ".svg" : ".bmp");
    EXPECT_TRUE(fs::is_regular_file(other)) << e.path() << " without " << other;
  }
  EXPECT_EQ(files, 2 * cases.size()) << "nothing else in the image folder";
}

// The note image for a value and pitch code, as the program chooses it.
std::string note_name(int value, int code) {
  const bool up = value != 8 && code < 14;
  return std::string(code % 2 != 0 ? "#" : "") + std::to_string(value) + (up ? "U" : "") + ".bmp";
}

// Where a head lies inside its image: its slot (150 twips) starts 10 px in after a sharp. The
// program's ledger line covers the slot's columns -3 to 12, so a head centred in it spans 1..8
// (a whole note's 0..9).
struct HeadPlace {
  int slot, first, last;
};
HeadPlace head_place(int value, bool sharp) {
  const int slot = sharp ? 10 : 0;
  return value == 8 ? HeadPlace{slot, slot, slot + 9} : HeadPlace{slot, slot + 1, slot + 8};
}

// Every pitch code the image is used for puts the head on the staff position of the code's
// natural note: the head's ink is centred on that pixel row and is a space tall.
TEST(Glyphs, NoteHeadsSitOnTheirPitch) {
  for (int value : {1, 2, 4, 8}) {
    for (int code = 0; code <= 26; ++code) {
      const bool sharp = code % 2 != 0;
      const int e = code - code % 2;
      const bool up = value != 8 && code < 14;
      const std::string name = note_name(value, code);
      SCOPED_TRACE(name + " for code " + std::to_string(code));
      const double top = up ? 705 - 22.5 * e : (sharp ? 885 - 22.5 * e : 985 - 22.5 * code);
      const int centre = static_cast<int>(std::floor((1040 - 22.5 * e) / 15)) - px(top);
      const auto img = read_bmp(kImages / "ruvy" / name);
      ASSERT_TRUE(img);
      const HeadPlace h = head_place(value, sharp);
      const int stem = value == 8 ? -1 : (up ? h.last : h.first);
      const Extent head = rows_with_ink(*img, h.first, h.last + 1, centre - 6, centre + 7, stem);
      ASSERT_GE(head.top, 0) << "no head";
      EXPECT_EQ(head.top + head.bottom, 2 * centre) << head.top << ".." << head.bottom;
      EXPECT_GE(head.bottom - head.top + 1, 5);
      EXPECT_LE(head.bottom - head.top + 1, 7);
      // Ink near both ends of the head on its centre row, filled or hollow.
      EXPECT_TRUE(img->ink(h.first + 1, centre));
      EXPECT_TRUE(img->ink(h.last - 1, centre));
      EXPECT_EQ(img->ink(h.first + 4, centre), value <= 2) << "filled or hollow";
    }
  }
}

// The ledger line of a note below or above the staff sticks out of the head by the same number
// of pixels on both sides.
TEST(Glyphs, LedgerLinesOverhangTheHeadEvenly) {
  for (int value : {1, 2, 4, 8}) {
    for (int code : {0, 1, 24, 25, 26}) {
      const std::string name = note_name(value, code);
      SCOPED_TRACE(name + " for code " + std::to_string(code));
      const auto img = read_bmp(kImages / "ruvy" / name);
      ASSERT_TRUE(img);
      const bool up = value != 8 && code < 14;
      const int e = code - code % 2;
      const double top = up ? 705 - 22.5 * e : (code % 2 != 0 ? 885 - 22.5 * e : 985 - 22.5 * code);
      const int centre = static_cast<int>(std::floor((1040 - 22.5 * e) / 15)) - px(top);
      const HeadPlace h = head_place(value, code % 2 != 0);
      // The head's columns: ink in its rows, right of the sharp's slot. The stem stands at the
      // head's edge, so it adds no column.
      int first = -1, last = -1;
      for (int x = h.slot; x < img->w; ++x)
        for (int y = centre - 3; y <= centre + 3; ++y)
          if (img->ink(x, y)) {
            if (first < 0) first = x;
            last = x;
          }
      ASSERT_GE(first, 0) << "no head";
      // Ledger pixels, from the program's rule: head - 45 to head + 180 twips, both ends drawn.
      const int left = first - (h.slot - 3), right = (h.slot + 12) - last;
      EXPECT_EQ(left, right) << "head " << first << ".." << last;
      EXPECT_GE(left, 3);
      EXPECT_LE(left, 4);
    }
  }
}

// A sharp keeps clear of its note: at least one white column before the head, two before the
// stem of a note whose stem goes down on the head's left.
TEST(Glyphs, SharpsKeepClearOfHeadAndStem) {
  struct Case {
    const char* name;
    int min_gap;
  };
  const Case cases[] = {{"1.bmp", 2},  {"2.bmp", 2},  {"4.bmp", 2}, {"8.bmp", 1},
                        {"1U.bmp", 1}, {"2U.bmp", 1}, {"4U.bmp", 1}};
  for (const char* sign : {"#", "n", "b"})
    for (const Case& c : cases) {
      const std::string name = sign + std::string(c.name);
      SCOPED_TRACE(name);
      const auto img = read_bmp(kImages / "ruvy" / name);
      ASSERT_TRUE(img);
      // The sharp's rows: ink left of any head. Within them any ink at all counts, even the
      // faintest edge of an antialiased shape.
      const Extent rows = rows_with_ink(*img, 0, 9, 0, img->h);
      ASSERT_GE(rows.top, 0) << "no sharp";
      auto column_has_ink = [&](int x) {
        for (int y = rows.top; y <= rows.bottom; ++y)
          if (img->at(x, y) < 255) return true;
        return false;
      };
      int x = 0;
      while (x < img->w && !column_has_ink(x)) ++x;
      while (x < img->w && column_has_ink(x)) ++x;  // the sharp
      const int sharp_end = x;
      while (x < img->w && !column_has_ink(x)) ++x;
      EXPECT_LT(x, img->w) << "nothing after the sharp";
      EXPECT_LE(sharp_end, 10) << "the sharp stays in its slot";
      EXPECT_GE(x - sharp_end, c.min_gap);
    }
}

// A half-note head is a heavy ring, not a hairline: most of the black head's ink, and still open.
TEST(Glyphs, HalfNoteHeadsCarryTheirWeight) {
  struct Case {
    const char* half;
    const char* black;
    int centre;
  };
  const Case cases[] = {{"4.bmp", "2.bmp", 3},
                        {"4U.bmp", "2U.bmp", 22},
                        {"#4.bmp", "#2.bmp", 10},
                        {"#4U.bmp", "#2U.bmp", 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.half);
    const auto half = read_bmp(kImages / "ruvy" / c.half);
    const auto black = read_bmp(kImages / "ruvy" / c.black);
    ASSERT_TRUE(half && black);
    const int slot = c.half[0] == '#' ? 10 : 0;
    // Ink over the head's box, without the stem's rows beyond it.
    auto ink = [&](const Bmp& b) {
      double sum = 0;
      for (int y = c.centre - 3; y <= c.centre + 3; ++y)
        for (int x = slot; x < slot + 10; ++x) sum += (255 - b.at(x, y)) / 255.0;
      return sum;
    };
    const double ratio = ink(*half) / ink(*black);
    EXPECT_GE(ratio, 0.72);
    EXPECT_LE(ratio, 0.9) << "still a half note";
    EXPECT_GT(half->at(slot + 5, c.centre), 128) << "open in the middle";
  }
}

// A dot goes 200 twips before the next pen position (radius 20): after a dotted quarter or half
// it must fall clear of the head, stem and sharp.
TEST(Glyphs, DotPlaceIsClearOfTheNote) {
  for (const char* name :
       {"2.bmp", "2U.bmp", "4.bmp", "4U.bmp", "#2.bmp", "#2U.bmp", "#4.bmp", "#4U.bmp", "n2.bmp",
        "n2U.bmp", "n4.bmp", "n4U.bmp", "b2.bmp", "b2U.bmp", "b4.bmp", "b4U.bmp"}) {
    SCOPED_TRACE(name);
    const bool sharp = name[0] == '#' || name[0] == 'n' || name[0] == 'b';
    const auto img = read_bmp(kImages / "ruvy" / name);
    ASSERT_TRUE(img);
    const int dot_left = static_cast<int>(std::floor(((sharp ? 525 : 375) - 200 - 20) / 15.0));
    const bool up = std::string(name).find('U') != std::string::npos;
    const int centre = up ? 22 : (sharp ? 10 : 3);
    EXPECT_LT(rows_with_ink(*img, dot_left, img->w, centre - 2, centre + 3).top, 0);
  }
}

// A natural or flat image is its sharpened twin with another sign: the same size, and the same
// ink right of the sign's slot (head, stem and flag), so it sits where the sharpened one does.
TEST(Glyphs, NaturalsAndFlatsStandInTheSharpsPlace) {
  for (const char* v : {"1", "2", "4", "8", "1U", "2U", "4U"}) {
    const auto sharp = read_bmp(kImages / "ruvy" / (std::string("#") + v + ".bmp"));
    ASSERT_TRUE(sharp);
    for (const char* sign : {"n", "b"}) {
      const std::string name = sign + std::string(v) + ".bmp";
      SCOPED_TRACE(name);
      const auto img = read_bmp(kImages / "ruvy" / name);
      ASSERT_TRUE(img);
      ASSERT_EQ(img->w, sharp->w);
      ASSERT_EQ(img->h, sharp->h);
      for (int y = 0; y < img->h; ++y)
        for (int x = 10; x < img->w; ++x)
          ASSERT_EQ(img->at(x, y), sharp->at(x, y)) << x << "," << y;
    }
  }
}

// The signs read as themselves around the head's row (`centre`): a flat's stem rises about two
// spaces above it and its bowl barely below; a natural's two uprights, like the sharp's,
// reach a space and more both ways, but the left one stops short below and the right one above.
TEST(Glyphs, SignsHaveTheirShapes) {
  for (const auto& [v, centre] : {std::pair{"2", 10}, std::pair{"2U", 22}, std::pair{"8", 10}}) {
    SCOPED_TRACE(v);
    const auto flat = read_bmp(kImages / "ruvy" / (std::string("b") + v + ".bmp"));
    const auto nat = read_bmp(kImages / "ruvy" / (std::string("n") + v + ".bmp"));
    ASSERT_TRUE(flat && nat);
    const Extent f = rows_with_ink(*flat, 0, 9, 0, flat->h);
    EXPECT_LE(f.top, centre - 9) << "the flat's stem";
    EXPECT_LE(f.bottom, centre + 4) << "the flat's bowl";
    EXPECT_GE(f.bottom, centre + 2);
    const Extent left = rows_with_ink(*nat, 0, 4, 0, nat->h);
    const Extent right = rows_with_ink(*nat, 5, 9, 0, nat->h);
    EXPECT_LT(left.top, right.top);
    EXPECT_LT(left.bottom, right.bottom);
    EXPECT_LE(left.top, centre - 7);
    EXPECT_GE(right.bottom, centre + 7);
  }
}

// Stems are three and a half spaces, on the right going up and on the left going down;
// only the eighth has a flag, reaching right of its stem.
TEST(Glyphs, StemsAndFlags) {
  struct Case {
    const char* name;
    int stem_x, centre, flag;
  };
  const Case cases[] = {{"1U.bmp", 8, 22, 1},   {"2U.bmp", 8, 22, 0},   {"4U.bmp", 8, 22, 0},
                        {"1.bmp", 1, 3, 1},     {"2.bmp", 1, 3, 0},     {"4.bmp", 1, 3, 0},
                        {"#1U.bmp", 18, 22, 1}, {"#2U.bmp", 18, 22, 0}, {"#4U.bmp", 18, 22, 0},
                        {"#1.bmp", 11, 10, 1},  {"#2.bmp", 11, 10, 0},  {"#4.bmp", 11, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto img = read_bmp(kImages / "ruvy" / c.name);
    ASSERT_TRUE(img);
    const bool up = c.centre == 22;
    int len = 0;
    for (int y = c.centre; y >= 0 && y < img->h && img->ink(c.stem_x, y); y += up ? -1 : 1) ++len;
    EXPECT_GE(len, 20);
    EXPECT_LE(len, 23);
    // Right of the stem, beyond the head: ink only for a flag.
    const int y0 = up ? 0 : c.centre + 5, y1 = up ? c.centre - 5 : img->h;
    const bool ink = rows_with_ink(*img, c.stem_x + 2, img->w, y0, y1).top >= 0;
    EXPECT_EQ(ink, c.flag == 1);
  }
}

// Each rest image meets the staff (lines at rows 39, 45, 51, 57, 63) as engraved.
TEST(Glyphs, RestsSitOnTheStaff) {
  auto extent = [](const char* name, double top_twips) {
    const auto img = read_bmp(kImages / "pomlky" / name);
    EXPECT_TRUE(img);
    if (!img) return Extent{};
    Extent e = rows_with_ink(*img, 0, img->w, 0, img->h);
    e.top += px(top_twips);
    e.bottom += px(top_twips);
    return e;
  };
  // Whole: a block hanging from the fourth line, half a space deep.
  Extent e = extent("8.bmp", 680);
  EXPECT_EQ(e.top, 45);
  EXPECT_EQ(e.bottom, 48);
  // Half: a block sitting on the middle line.
  e = extent("4.bmp", 720);
  EXPECT_EQ(e.top, 48);
  EXPECT_EQ(e.bottom, 51);
  // Quarter: about three spaces, centred on the middle line.
  e = extent("2.bmp", 620);
  EXPECT_NEAR((e.top + e.bottom) / 2.0, 51, 1.0);
  EXPECT_GE(e.bottom - e.top, 15);
  // Eighth: from just under the fourth line down to the second.
  e = extent("1.bmp", 690);
  EXPECT_EQ(e.top, 46);
  EXPECT_NEAR(e.bottom, 57, 1);
}

TEST(Glyphs, ClefSpansTheStaffAndCurlsOnTheGLine) {
  const auto img = read_bmp(kImages / "klic.bmp");
  ASSERT_TRUE(img);
  const int top = px(400);
  const Extent e = rows_with_ink(*img, 0, img->w, 0, img->h);
  EXPECT_LT(e.top + top, 39 - 3) << "reaches above the top line";
  EXPECT_GT(e.bottom + top, 63 + 3) << "reaches below the bottom line";
  // Across the G line the curl shows as ink, a gap (its eye) and ink again.
  const int g = 57 - top;
  std::vector<bool> row;
  for (int x = 0; x < img->w; ++x) row.push_back(img->ink(x, g));
  int runs = 0;
  for (int x = 0; x < img->w; ++x) runs += row[x] && (x == 0 || !row[x - 1]);
  EXPECT_GE(runs, 3);
}

TEST(Glyphs, TimeSignaturesFillTheStaffWithTheFourBelow) {
  const auto four = read_bmp(kImages / "takty/4.bmp");
  ASSERT_TRUE(four);
  for (const char* name : {"takty/3.bmp", "takty/4.bmp", "takty/5.bmp"}) {
    SCOPED_TRACE(name);
    const auto img = read_bmp(kImages / name);
    ASSERT_TRUE(img);
    const int top = px(600);
    // The upper digit between the top and middle lines (rows 39..51), the lower one below.
    const int middle = 51 - top;
    const Extent upper = rows_with_ink(*img, 0, img->w, 0, middle);
    const Extent lower = rows_with_ink(*img, 0, img->w, middle + 1, img->h);
    EXPECT_LE(upper.top + top, 40);
    EXPECT_GE(upper.bottom + top, 49);
    EXPECT_LE(lower.top + top, 53);
    EXPECT_GE(lower.bottom + top, 62);
    EXPECT_LE(lower.bottom + top, 63);
    // The same "4" under every upper digit.
    ASSERT_EQ(img->w, four->w);
    for (int y = middle + 1; y < img->h; ++y)
      for (int x = 0; x < img->w; ++x) EXPECT_EQ(img->at(x, y), four->at(x, y));
  }
}

// A digit painted at 600 twips fills the two spaces under the top line (rows 39 to 51), painted
// at 780 the two above the bottom line (51 to 63), as the digits of the three whole images do.
TEST(Glyphs, DigitsFillTwoSpaces) {
  for (char d = '0'; d <= '9'; ++d) {
    const std::string name = std::string("takty/cifry/") + d + ".bmp";
    SCOPED_TRACE(name);
    const auto img = read_bmp(kImages / name);
    ASSERT_TRUE(img);
    const Extent e = rows_with_ink(*img, 0, img->w, 0, img->h);
    EXPECT_LE(e.top + px(600), 40);
    EXPECT_GE(e.bottom + px(600), 49);
    EXPECT_LE(e.bottom + px(600), 51);
    EXPECT_LE(e.top + px(780), 53);
    EXPECT_GE(e.bottom + px(780), 62);
    EXPECT_LE(e.bottom + px(780), 63);
    // Clear of the next digit's column.
    int last = -1;
    for (int x = 0; x < img->w; ++x)
      if (rows_with_ink(*img, x, x + 1, 0, img->h).top >= 0) last = x;
    EXPECT_LT(last, px(150) - 1);
  }
}

// A sign of the key signature is the sign of a sharpened note image, where the program puts
// it: its rows are the sign's rows in the whole note's image, pixel for pixel.
TEST(Glyphs, KeySignsAreTheNotesSigns) {
  for (const auto& [sign, note] :
       {std::pair{"znaky/#.bmp", "ruvy/#8.bmp"}, std::pair{"znaky/b.bmp", "ruvy/b8.bmp"}}) {
    SCOPED_TRACE(sign);
    const auto s = read_bmp(kImages / sign);
    const auto n = read_bmp(kImages / note);
    ASSERT_TRUE(s && n);
    EXPECT_EQ(s->h, n->h);
    for (int y = 0; y < std::max(s->h, n->h); ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(s->at(x, y), n->at(x, y)) << x << "," << y;
  }
}

// The build puts the very same files beside the program.
TEST(Glyphs, BuildCopiesThemIntoTheApplicationFolder) {
  for (const auto& e : fs::recursive_directory_iterator(kImages)) {
    if (!e.is_regular_file()) continue;
    const fs::path copy = fs::path(RUVY_APP_DIR) / fs::relative(e.path(), kImages);
    SCOPED_TRACE(copy.string());
    std::ifstream a(e.path(), std::ios::binary), b(copy, std::ios::binary);
    ASSERT_TRUE(b) << "missing";
    EXPECT_TRUE(
        std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}));
  }
}

}  // namespace
