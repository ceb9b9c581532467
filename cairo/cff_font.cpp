/*
 * Turns glyph outlines into the bytes of a bare CFF font. Outlines are built from contours, joined
 * with append, and given a winding by one of the two orient methods. cff_font then encodes each as
 * a Type 2 charstring, packs names and charstrings into INDEX structures and lays the tables end
 * to end. It writes contours in the direction they arrive, so orienting comes before it. The
 * helpers keep no state between calls.
 */
#include "cairo/cff_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ruvy {

namespace {

using Point = FontOutline::Point;

// The contour from points[first] to points[last], as a closed polygon through every point
// (control points too: enough to tell inside from outside and the way it turns).
double signed_area(const std::vector<Point>& p, int first, int last) {
  // The shoelace sum: positive for a counterclockwise contour with y upwards. The square (0,0),
  // (10,0), (10,10), (0,10) gives 200 / 2 = 100, and -100 when reversed.
  double area = 0;
  for (int i = first; i <= last; ++i) {
    const Point& a = p[static_cast<std::size_t>(i)];
    const Point& b = p[static_cast<std::size_t>(i == last ? first : i + 1)];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

// Counts the edges crossed by a ray from (x, y) towards larger x; an odd count means inside. The
// test on y takes one end as exclusive, so a vertex shared by two edges isn't counted twice, and a
// level edge never reaches the division.
bool inside(const std::vector<Point>& p, int first, int last, double x, double y) {
  bool in = false;
  for (int i = first, j = last; i <= last; j = i++) {
    const Point& a = p[static_cast<std::size_t>(i)];
    const Point& b = p[static_cast<std::size_t>(j)];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Reverses a contour, keeping its first point first.
void reverse_contour(std::vector<Point>& p, int first, int last) {
  // Control points stay in pairs: P0 c1 c2 P3 becomes P0 P3 c2 c1, whose curve now closes the
  // contour back to P0.
  std::reverse(p.begin() + first + 1, p.begin() + last + 1);
}

// Type 2 charstring and DICT numbers.
void charstring_number(std::string& out, int v) {
  if (v >= -107 && v <= 107) {
    out += static_cast<char>(v + 139);
  } else if (v >= 108 && v <= 1131) {
    // 500 leaves 392 = 1 * 256 + 136, so the bytes are 248 and 136; -500 below gives 252 and 136.
    v -= 108;
    out += static_cast<char>((v >> 8) + 247);
    out += static_cast<char>(v & 0xff);
  } else if (v >= -1131 && v <= -108) {
    v = -v - 108;
    out += static_cast<char>((v >> 8) + 251);
    out += static_cast<char>(v & 0xff);
  } else {
    // A short number: the glyphs here span far fewer units than its range.
    out += static_cast<char>(28);
    out += static_cast<char>((v >> 8) & 0xff);
    out += static_cast<char>(v & 0xff);
  }
}

void dict_int32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  out += static_cast<char>(29);
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((u >> shift) & 0xff);
}

void card16(std::string& out, unsigned v) {
  out += static_cast<char>((v >> 8) & 0xff);
  out += static_cast<char>(v & 0xff);
}

// An INDEX of the items: count, offset size, offsets from 1, data.
std::string index_of(const std::vector<std::string>& items) {
  std::string out;
  card16(out, static_cast<unsigned>(items.size()));
  // An empty INDEX is its two-byte count alone, with no offset size or offsets.
  if (items.empty()) return out;
  // Starting at 1 makes this the final, largest offset, which decides how wide every offset must
  // be. Items of 3 and 2 bytes have offsets 1, 4 and 6.
  std::size_t total = 1;
  for (const std::string& item : items) total += item.size();
  const int size = total <= 0xff ? 1 : total <= 0xffff ? 2 : total <= 0xffffff ? 3 : 4;
  out += static_cast<char>(size);
  std::size_t offset = 1;
  const auto put = [&](std::size_t v) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
      out += static_cast<char>((v >> shift) & 0xff);
  };
  put(offset);
  // One offset more than there are items: the last marks the end of the data.
  for (const std::string& item : items) put(offset += item.size());
  for (const std::string& item : items) out += item;
  return out;
}

std::string charstring(const FontOutline& outline) {
  std::string out;
  int cx = 0, cy = 0;  // the current point, in whole units
  // Whole units within a short number's range, the deltas taken between them.
  const auto unit = [](double v) {
    // Positions are rounded, not deltas, so errors don't build up: 0.4, 0.8, 1.2 become 0, 1, 1.
    return static_cast<int>(std::clamp(std::lround(v), -32768L, 32767L));
  };
  // Also moves the current point, so each point must pass through here once, in drawing order. The
  // current point carries over between contours, as rmoveto is relative too.
  const auto to = [&](const Point& p, int& dx, int& dy) {
    const int x = unit(p.x), y = unit(p.y);
    dx = x - cx;
    dy = y - cy;
    cx = x;
    cy = y;
  };
  int first = 0;
  for (const int last : outline.ends) {
    int dx = 0, dy = 0;
    to(outline.points[static_cast<std::size_t>(first)], dx, dy);
    charstring_number(out, dx);
    charstring_number(out, dy);
    out += static_cast<char>(21);  // rmoveto
    // An off-curve point opens a curve and takes the next two points with it, so the contour must
    // start on the curve and hold its control points in pairs.
    for (int i = first + 1; i <= last + 1;) {
      // The point after the last is the first again: the closing segment, curve or line.
      const auto at = [&](int k) -> const Point& {
        return outline.points[static_cast<std::size_t>(k > last ? first : k)];
      };
      if (!at(i).on) {
        for (int k = 0; k < 3; ++k) {
          to(at(i + k), dx, dy);
          charstring_number(out, dx);
          charstring_number(out, dy);
        }
        out += static_cast<char>(8);  // rrcurveto
        i += 3;
      } else {
        // A straight closing segment is left out: the next rmoveto or endchar closes the contour
        // itself.
        if (i <= last) {
          to(at(i), dx, dy);
          charstring_number(out, dx);
          charstring_number(out, dy);
          out += static_cast<char>(5);  // rlineto
        }
        ++i;
      }
    }
    first = last + 1;
  }
  out += static_cast<char>(14);  // endchar
  return out;
}

}  // namespace

void FontOutline::append(const FontOutline& other) {
  // Taken before the insert, as ends hold indices of last points: after 4 points, an appended end
  // of 3 becomes 7.
  const int base = static_cast<int>(points.size());
  points.insert(points.end(), other.points.begin(), other.points.end());
  for (const int end : other.ends) ends.push_back(base + end);
}

// Gives contours at even depth a positive area and those at odd depth a negative one, so a
// non-zero fill paints what even-odd would. In a ring the hole has depth 1 and winding 1 - 1 = 0.
// One point stands for its whole contour, so contours mustn't cross.
void FontOutline::orient_even_odd() {
  int first = 0;
  for (std::size_t c = 0; c < ends.size(); ++c) {
    const int last = ends[c];
    const Point& probe = points[static_cast<std::size_t>(first)];
    int depth = 0;
    int other_first = 0;
    for (std::size_t o = 0; o < ends.size(); ++o) {
      if (o != c && inside(points, other_first, ends[o], probe.x, probe.y)) ++depth;
      other_first = ends[o] + 1;
    }
    const bool outer = depth % 2 == 0;
    // Reversing at once doesn't disturb later tests: inside ignores direction, and the probe point
    // stays first.
    if ((signed_area(points, first, last) > 0) != outer) reverse_contour(points, first, last);
    first = last + 1;
  }
}

// Flips all contours together when their areas sum below zero, keeping their directions relative
// to each other: -100 with a hole of +30 becomes +100 and -30.
void FontOutline::orient_non_zero() {
  double area = 0;
  int first = 0;
  for (const int last : ends) {
    area += signed_area(points, first, last);
    first = last + 1;
  }
  if (area >= 0) return;
  first = 0;
  for (const int last : ends) {
    reverse_contour(points, first, last);
    first = last + 1;
  }
}

std::string cff_font(const std::string& name, const std::vector<FontOutline>& glyphs, int reach) {
  std::vector<std::string> names, charstrings;
  // Takes glyph index 0, so glyphs[i] is glyph i + 1 of the font.
  charstrings.push_back(std::string(1, static_cast<char>(14)));  // .notdef: empty
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    names.push_back("g" + std::to_string(i + 1));
    charstrings.push_back(charstring(glyphs[i]));
  }
  // The charset: each glyph's name, custom strings from SID 391 on.
  std::string charset(1, '\0');  // format 0
  // Glyph 0 has no entry here, since the format implies .notdef.
  for (std::size_t i = 0; i < glyphs.size(); ++i) card16(charset, static_cast<unsigned>(391 + i));
  // Default and nominal width, both 0 (139 encodes zero). The charstrings carry no width of their
  // own, so each glyph's advance is 0.
  const std::string private_dict = {static_cast<char>(139), static_cast<char>(20),
                                    static_cast<char>(139), static_cast<char>(21)};

  const std::string header = {1, 0, 4, 4};
  const std::string name_index = index_of({name});
  const std::string string_index = index_of(names);
  const std::string global_subrs = index_of({});
  const std::string charstrings_index = index_of(charstrings);
  // The top DICT's offsets are five bytes each whatever they hold, so its size is known first.
  const auto top_dict = [&](std::int32_t charset_at, std::int32_t charstrings_at,
                            std::int32_t private_at) {
    std::string d;
    // The box is a square around the origin; reach must fit a signed 16-bit number.
    for (const int v : {-reach, -reach, reach, reach}) {
      d += static_cast<char>(28);
      d += static_cast<char>((v >> 8) & 0xff);
      d += static_cast<char>(v & 0xff);
    }
    d += static_cast<char>(5);  // FontBBox
    dict_int32(d, charset_at);
    d += static_cast<char>(15);
    dict_int32(d, charstrings_at);
    d += static_cast<char>(17);
    // The Private operator takes two operands, the size first and then the offset.
    dict_int32(d, static_cast<std::int32_t>(private_dict.size()));
    dict_int32(d, private_at);
    d += static_cast<char>(18);
    return d;
  };
  // Measured with zero offsets: the DICT is 36 bytes and its INDEX 41, whatever the real offsets.
  const std::size_t top_index_size = index_of({top_dict(0, 0, 0)}).size();
  const std::size_t charset_at = header.size() + name_index.size() + top_index_size +
                                 string_index.size() + global_subrs.size();
  const std::size_t charstrings_at = charset_at + charset.size();
  const std::size_t private_at = charstrings_at + charstrings_index.size();
  // The tables must follow the order in which their sizes were summed above, or the stored offsets
  // point to the wrong bytes.
  std::string font = header + name_index +
                     index_of({top_dict(static_cast<std::int32_t>(charset_at),
                                        static_cast<std::int32_t>(charstrings_at),
                                        static_cast<std::int32_t>(private_at))}) +
                     string_index + global_subrs + charset + charstrings_index + private_dict;
  return font;
}

}  // namespace ruvy
