/*
 * Draws pages as PDF operators and joins them into one PDF file held in a string. begin_page opens
 * a content stream, and the drawing calls append to the latest one, so a page must be open first.
 * Pictures are loaded once per pass into a shared object list, as vector forms when their SVG twin
 * can be read in full and as RGB images otherwise, and pages refer to them by name. Text is drawn
 * as filled outlines, so no font is embedded. finish numbers the collected objects and pages and
 * writes the cross-reference table.
 */
#include "pdf/pdf_canvas.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>

#include "pdf/outline_font.h"
#include "render/arc_geometry.h"
#include "render/bmp.h"
#include "render/pages.h"
#include "render/pixels.h"
#include "render/twin_path.h"

namespace ruvy {

namespace {

// Numbers in content streams: C locale, at most two decimals, no trailing zeros.
void put(std::string& out, double value) {
  // PDF has no notation for infinity or NaN.
  if (!std::isfinite(value)) value = 0;
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  // A value too long for the buffer gives an empty text, which is written as 0 below.
  std::string_view text(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    // 12.50 becomes 12.5, while 3.00 loses its zeros and then the point left at the end.
    if (text.back() == '.') text.remove_suffix(1);
  }
  // A small negative such as -0.001 rounds to -0.00 and is trimmed to -0.
  if (text == "-0" || text.empty()) text = "0";
  out += text;
}

// Appends "a b c ... op\n".
void ops(std::string& out, std::initializer_list<double> numbers, std::string_view op) {
  for (double n : numbers) {
    put(out, n);
    out += ' ';
  }
  out += op;
  out += '\n';
}

struct Point {
  double x = 0, y = 0;
};

// Screen angles: counter-clockwise with y downward.
Point on_circle(double cx, double cy, double r, double angle) {
  // The sine is subtracted so that a quarter turn from the right lands above the centre, where y
  // is smaller.
  return {cx + r * std::cos(angle), cy - r * std::sin(angle)};
}

// An arc as cubic Béziers of at most a quarter turn each, from the current point (or a move to
// its start when `move`).
void arc_path(std::string& out, double cx, double cy, double r, double start, double sweep,
              bool move) {
  const Point p0 = on_circle(cx, cy, r, start);
  // Without the move the first curve starts wherever the path stands, so the caller must have
  // brought it to this arc's start.
  if (move) ops(out, {p0.x, p0.y}, "m");
  // A full circle takes 4 pieces, and a sweep of 3/4 pi gives 1.5, so 2 pieces. The minimum of 1
  // keeps the division below valid for a zero sweep.
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2))));
  const double step = sweep / n;
  // Distance of the controls along the tangents for a unit radius, about 0.5523 for a quarter
  // turn. It takes the sign of the step, so a clockwise sweep turns the tangents round by itself.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    const double a = start + i * step, b = a + step;
    const Point pa = on_circle(cx, cy, r, a), pb = on_circle(cx, cy, r, b);
    // The tangent of (cos t, -sin t) is (-sin t, -cos t).
    ops(out,
        {pa.x - k * r * std::sin(a), pa.y - k * r * std::cos(a), pb.x + k * r * std::sin(b),
         pb.y + k * r * std::cos(b), pb.x, pb.y},
        "c");
  }
}

// SVG path data with absolute and relative M, L, H, V, C, Q and Z, as PDF path operators;
// nullopt for anything else, so the glyph falls back to its bitmap.
std::optional<std::string> svg_path_ops(std::string_view d) {
  std::string out;
  std::size_t i = 0;
  const auto skip = [&] {
    while (i < d.size() &&
           (d[i] == ' ' || d[i] == ',' || d[i] == '\n' || d[i] == '\t' || d[i] == '\r'))
      ++i;
  };
  // Moves i only on success. Numbers need no separator where a sign parts them, so 1-2 reads as 1
  // and then -2.
  const auto number = [&](double& v) {
    skip();
    if (i >= d.size()) return false;
    const char* begin = d.data() + i;
    // from_chars does not accept a leading plus.
    if (*begin == '+') ++begin;
    const auto [end, ec] = std::from_chars(begin, d.data() + d.size(), v);
    if (ec != std::errc()) return false;
    i = static_cast<std::size_t>(end - d.data());
    return true;
  };
  const auto starts_number = [&] {
    skip();
    return i < d.size() && (std::isdigit(static_cast<unsigned char>(d[i])) || d[i] == '-' ||
                            d[i] == '+' || d[i] == '.');
  };
  Point current, start;
  // The letter stays in force for further groups of numbers, so "L 1 2 3 4" draws two lines. Zero
  // means that a letter must come next, as at the start and after Z.
  char command = 0;
  while (true) {
    skip();
    if (i >= d.size()) break;
    if (std::isalpha(static_cast<unsigned char>(d[i]))) {
      command = d[i++];
    } else if (command == 0) {
      return std::nullopt;
    }
    const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
    // Taken before the command moves the current point, so all pairs of one relative curve count
    // from the same origin.
    const double ox = rel ? current.x : 0, oy = rel ? current.y : 0;
    switch (std::toupper(static_cast<unsigned char>(command))) {
      case 'Z':
        out += "h\n";
        // Closing returns to the start of the subpath, and a relative command that follows counts
        // from there.
        current = start;
        command = 0;
        continue;
      case 'M': {
        double x, y;
        if (!number(x) || !number(y)) return std::nullopt;
        current = start = {ox + x, oy + y};
        ops(out, {current.x, current.y}, "m");
        // "m 1 2 3 4" moves to 1,2 and then draws a line to 4,6.
        command = rel ? 'l' : 'L';  // further pairs are lines
        break;
      }
      case 'L': {
        double x, y;
        if (!number(x) || !number(y)) return std::nullopt;
        current = {ox + x, oy + y};
        ops(out, {current.x, current.y}, "l");
        break;
      }
      case 'H': {
        double x;
        if (!number(x)) return std::nullopt;
        current.x = ox + x;
        // PDF has no horizontal or vertical line operator, so the unchanged coordinate is written
        // too.
        ops(out, {current.x, current.y}, "l");
        break;
      }
      case 'V': {
        double y;
        if (!number(y)) return std::nullopt;
        current.y = oy + y;
        ops(out, {current.x, current.y}, "l");
        break;
      }
      case 'C': {
        double v[6];
        for (double& n : v)
          if (!number(n)) return std::nullopt;
        ops(out, {ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]}, "c");
        current = {ox + v[4], oy + v[5]};
        break;
      }
      case 'Q': {
        double v[4];
        for (double& n : v)
          if (!number(n)) return std::nullopt;
        // PDF paths have only cubic curves, so each new control lies two thirds of the way from an
        // end point to the quadratic control.
        const Point c{ox + v[0], oy + v[1]}, e{ox + v[2], oy + v[3]};
        ops(out,
            {current.x + 2.0 / 3 * (c.x - current.x), current.y + 2.0 / 3 * (c.y - current.y),
             e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y},
            "c");
        current = e;
        break;
      }
      default:
        return std::nullopt;
    }
    // After a command's numbers only another number, a letter or the end may follow.
    if (!starts_number() && i < d.size() && !std::isalpha(static_cast<unsigned char>(d[i])))
      return std::nullopt;
  }
  return out;
}

// "#000", "#1a2b3c", "black", "white" or "none" as PDF colour components; nullopt for none.
// `ok` is false for anything else.
std::optional<std::array<double, 3>> svg_colour(const std::string& value, bool& ok) {
  // An empty result alone is ambiguous: with ok true it means no paint, with ok false a value this
  // reader does not know.
  ok = true;
  if (value == "none") return std::nullopt;
  // SVG fills a path with black when it names no fill, which reaches this function as an empty
  // string.
  if (value.empty() || value == "black") return std::array<double, 3>{0, 0, 0};
  if (value == "white") return std::array<double, 3>{1, 1, 1};
  if (value.starts_with('#') && (value.size() == 4 || value.size() == 7)) {
    const std::size_t digits = value.size() == 4 ? 1 : 2;
    std::array<double, 3> c{};
    bool parsed = true;
    for (std::size_t k = 0; k < 3 && parsed; ++k) {
      unsigned v = 0;
      const char* from = value.data() + 1 + k * digits;
      const auto [end, ec] = std::from_chars(from, from + digits, v, 16);
      // Each digit group must be used up whole, so "#1g2b3c" is refused although its 1 parses.
      parsed = ec == std::errc() && end == from + digits;
      // One digit stands for itself doubled: in "#f80" the 8 gives 8/15, the same as 0x88/255,
      // about 0.533.
      c[k] = digits == 1 ? v / 15.0 : v / 255.0;
    }
    if (parsed) return c;
  }
  ok = false;
  return std::nullopt;
}

double to_number(const std::string& text, double fallback) {
  double v = fallback;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Text after a leading number is ignored, so "2px" gives 2.
  return ec == std::errc() ? v : fallback;
}

// Reads a twin with expat into the content of a form in the bitmap's pixel space.
struct TwinReader {
  int width = 0, height = 0;
  std::string out;
  bool root = true;
  // Once set, later elements are skipped and the whole twin is dropped; a form is never used half
  // read.
  bool failed = false;

  void element(const std::string& name, const std::map<std::string, std::string>& a) {
    const auto get = [&](const char* key) {
      const auto it = a.find(key);
      return it == a.end() ? std::string() : it->second;
    };
    // The first element must be the svg root, and it only sets up the coordinate system.
    if (root) {
      root = false;
      if (name != "svg") {
        failed = true;
        return;
      }
      // The view box onto the bitmap's pixels.
      double box[4];
      const std::string view_box = get("viewBox");
      std::string_view rest = view_box;
      int n = 0;
      for (; n < 4; ++n) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), box[n]);
        if (ec != std::errc()) break;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
      }
      // With viewBox "5 0 10 20" on a bitmap of 20 by 40 the scale is 2 and the x offset -10, so x
      // 5 lands on pixel 0. Without four numbers no matrix is written and the path coordinates
      // count as pixels.
      if (n == 4) {
        // Written as a negated test so that NaN fails as well as zero and negative sizes, before
        // the divisions below.
        if (!(box[2] > 0 && box[3] > 0)) {
          failed = true;
          return;
        }
        ops(out,
            {width / box[2], 0, 0, height / box[3], -box[0] * width / box[2],
             -box[1] * height / box[3]},
            "cm");
      }
      return;
    }
    if (name == "g") return;  // plain groups carry nothing drawn
    // One element of another kind gives up the twin, since leaving it out would change the
    // picture.
    if (name != "path") {
      failed = true;
      return;
    }
    const auto path = svg_path_ops(get("d"));
    bool fill_ok = true, stroke_ok = true;
    const auto fill = svg_colour(get("fill"), fill_ok);
    // A missing stroke means none in SVG, whereas svg_colour reads an empty value as black, so the
    // attribute's presence is checked first.
    const auto stroke = a.contains("stroke") ? svg_colour(get("stroke"), stroke_ok) : std::nullopt;
    if (!path || !fill_ok || !stroke_ok) {
      failed = true;
      return;
    }
    // Saves the graphics state, so one path's colours and pen do not reach the next.
    out += "q\n";
    if (fill) ops(out, {(*fill)[0], (*fill)[1], (*fill)[2]}, "rg");
    if (stroke) {
      ops(out, {(*stroke)[0], (*stroke)[1], (*stroke)[2]}, "RG");
      ops(out, {to_number(get("stroke-width"), 1)}, "w");
      const std::string cap = get("stroke-linecap"), join = get("stroke-linejoin");
      // Written even for the default 0, because a form inherits the state of the page that draws
      // it, and begin_page sets square caps.
      ops(out, {cap == "round" ? 1.0 : cap == "square" ? 2.0 : 0.0}, "J");
      ops(out, {join == "round" ? 1.0 : join == "bevel" ? 2.0 : 0.0}, "j");
    }
    out += *path;
    const bool even_odd = get("fill-rule") == "evenodd";
    // A painting operator uses up the path, so fill and stroke together need a single one. A path
    // with neither is ended by n.
    if (fill && stroke) {
      out += even_odd ? "B*\n" : "B\n";
    } else if (fill) {
      out += even_odd ? "f*\n" : "f\n";
    } else if (stroke) {
      out += "S\n";
    } else {
      out += "n\n";
    }
    out += "Q\n";
  }

  // Expat calls a plain function, so the reader comes back through the user pointer. The
  // attributes alternate name and value and end with a null.
  static void start(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<TwinReader*>(user);
    if (self->failed) return;
    std::map<std::string, std::string> a;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
      a[attributes[i]] = attributes[i + 1];
    self->element(name, a);
  }
};

// A twin as the content of a form in the bitmap's pixel space; nullopt when it cannot be read
// or uses what this writer does not draw.
std::optional<std::string> twin_form(const std::string& file, int width, int height) {
  // A missing twin is no error; the caller draws the bitmap instead.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TwinReader reader;
  reader.width = width;
  reader.height = height;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return std::nullopt;
  XML_SetUserData(parser, &reader);
  XML_SetStartElementHandler(parser, TwinReader::start);
  const bool parsed =
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!parsed || reader.failed || reader.root) return std::nullopt;
  return reader.out;
}

// Length counts the data alone, without the line break added before endstream.
std::string stream_object(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// A PDF text string in UTF-16BE with its byte-order mark, as hex.
std::string pdf_text(const std::string& utf8) {
  // Hex digits need no escaping, unlike brackets and backslashes in a literal PDF string.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  const auto unit = [&](unsigned u) {
    for (int shift : {12, 8, 4, 0}) out += kHex[(u >> shift) & 0xf];
  };
  for (const char32_t c : utf8_code_points(utf8)) {
    // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
    // gives D83D and DE00.
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3ff));
    } else {
      unit(c);
    }
  }
  return out + ">";
}

}  // namespace

PdfCanvas::PdfCanvas(double paper_width_pt, double paper_height_pt, std::string title)
    : paper_width_(paper_width_pt), paper_height_(paper_height_pt), title_(std::move(title)) {}

// Entries stamped with an earlier pass become stale, and glyph() reads their files again at the
// next use.
void PdfCanvas::begin_pass() { ++pass_; }

std::string& PdfCanvas::content() {
  if (pages_.empty()) throw RenderError("Kreslení stránky bez stránky");
  return pages_.back();
}

void PdfCanvas::begin_page(double width, double height) {
  // The negated test refuses NaN as well as zero and negative sizes.
  if (!(width > 0 && height > 0)) throw RenderError("Neplatná velikost stránky");
  // The smaller ratio fits both sides without distortion. Paper of 595 by 842 and a page of 11900
  // by 16840 give 0.05; with other proportions the drawing keeps to the top left corner.
  const double scale = std::min(paper_width_ / width, paper_height_ / height);
  std::string page;
  // The drawing's twips with y downward onto the paper's points with y upward.
  ops(page, {scale, 0, 0, -scale, 0, paper_height_}, "cm");
  ops(page, {kPageLineWidth}, "w");
  // Square caps and black for fill and stroke hold for the whole page. Code that changes the state
  // wraps itself in q and Q to return to them.
  page += "2 J 0 g 0 G\n";
  pages_.push_back(std::move(page));
  width_ = width;
}

const PdfCanvas::Glyph& PdfCanvas::glyph(const std::string& path) {
  auto [it, added] = glyphs_.try_emplace(path);
  Glyph& g = it->second;
  // Within a pass a picture is stored once, however often it is drawn.
  if (g.pass == pass_) return g;
  // Read afresh in every pass, as the other backends do; the bitmap must be there.
  Bitmap bmp;
  try {
    bmp = read_bmp(path);
  } catch (const BmpError&) {
    g.pass = -1;
    throw RenderError("Nelze načíst obrázek " + path);
  }
  g.width = bmp.width;
  g.height = bmp.height;
  // The form is built to the bitmap's size, so a picture takes the same room on the page either
  // way.
  const std::optional<std::string> form = twin_form(twin_path(path), bmp.width, bmp.height);
  // The index the new object is about to get in objects_, so it is taken before the push. finish()
  // reads it back from the name to work out the object number.
  const std::string number = std::to_string(objects_.size());
  if (form) {
    // A form is clipped to its BBox; the 2 extra pixels on each side leave room for strokes that
    // pass the bitmap's edge.
    g.name = "G" + number;
    objects_.push_back(stream_object("/Type /XObject /Subtype /Form /BBox [-2 -2 " +
                                         std::to_string(bmp.width + 2) + " " +
                                         std::to_string(bmp.height + 2) + "]",
                                     *form));
  } else {
    // Onto white where the bitmap is transparent.
    std::string rgb;
    // Three bytes a pixel, rows from the top without padding, as the uncompressed image below
    // expects.
    rgb.reserve(static_cast<std::size_t>(bmp.width) * bmp.height * 3);
    for (int y = 0; y < bmp.height; ++y) {
      for (int x = 0; x < bmp.width; ++x) {
        const std::uint32_t p = bmp.at(x, y);
        const unsigned alpha = p >> 24;
        for (int shift : {16, 8, 0}) {
          const unsigned c = (p >> shift) & 0xff;
          // Alpha 0 gives 255 and alpha 255 keeps the colour; black at alpha 128 gives 127.
          rgb += static_cast<char>((c * alpha + 255 * (255 - alpha)) / 255);
        }
      }
    }
    g.name = "I" + number;
    objects_.push_back(stream_object(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(bmp.width) + " /Height " +
            std::to_string(bmp.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
        rgb));
  }
  // Stamped only once the object is stored, so an exception before this point does not leave the
  // entry looking loaded.
  g.pass = pass_;
  return g;
}

void PdfCanvas::paint_picture(const std::string& path, double x, double y) {
  // Asked for first, so that without a page the call fails before any file is read.
  std::string& out = content();
  const Glyph& g = glyph(path);
  out += "q\n";
  // The first letter of the name tells a form from an image. An image's top row lies at 1 in the
  // unit square, so the negative height maps 1 to y and 0 to y plus the height.
  if (g.name.front() == 'G') {
    // Form space is the bitmap's pixels, y downward like the page.
    ops(out, {kRasterTwipsPerPx, 0, 0, kRasterTwipsPerPx, x, y}, "cm");
  } else {
    // An image fills the unit square, its first row at the top.
    ops(out,
        {g.width * kRasterTwipsPerPx, 0, 0, -g.height * kRasterTwipsPerPx, x,
         y + g.height * kRasterTwipsPerPx},
        "cm");
    // Counts each drawing of a bitmap, not each distinct file.
    ++bitmaps_drawn_;
  }
  out += "/" + g.name + " Do\nQ\n";
}

void PdfCanvas::line(double x1, double y1, double x2, double y2) {
  std::string& out = content();
  ops(out, {x1, y1}, "m");
  // Path and stroke operator in one line; the width and caps are those set by begin_page.
  ops(out, {x2, y2}, "l S");
}

void PdfCanvas::disc(double x, double y, double radius) {
  std::string& out = content();
  // The radius may come in negative. The circle is four curves, and filling needs no explicit
  // close.
  arc_path(out, x, y, std::abs(radius), 0, 2 * std::numbers::pi, true);
  out += "f\n";
}

void PdfCanvas::arc(double x, double y, double radius, double start, double end) {
  std::string& out = content();
  radius = std::abs(radius);
  const double sweep = arc_sweep(start, end);
  // When there is an inner arc, the outer and the inner one form a single closed crescent, filled
  // and edged with a thin round pen. Otherwise the arc is a plain stroke.
  if (const auto inner = crescent_inner(x, y, radius, start, sweep, kPageTieThickness)) {
    out += "q 1 J 1 j\n";
    ops(out, {kPageTieTipPen}, "w");
    arc_path(out, x, y, radius, start, sweep, true);
    // No move here, so this arc continues the outer one; a move would start a second contour and
    // split the crescent.
    arc_path(out, inner->x, inner->y, inner->radius, inner->start, inner->sweep, false);
    out += "h B\nQ\n";
    return;
  }
  out += "q 1 J\n";
  arc_path(out, x, y, radius, start, sweep, true);
  out += "S\nQ\n";
}

void PdfCanvas::text(const std::string& utf8, double x, double y, double size, TextAlign align) {
  std::string& out = content();
  const OutlineFont* font = OutlineFont::serif();
  if (!font) throw RenderError("Písmo pro text stránek nelze najít (balík fonts-noto-core)");
  // The width is known only after the outline is made, so the outline starts at 0 and is shifted
  // when written. With x 300 and an advance of 120, centred text starts at 240 and right-aligned
  // text at 180.
  double advance = 0;
  const Outline outline = font->outline(utf8, size, &advance);
  double left = x;
  if (align == TextAlign::centre) left -= advance / 2;
  if (align == TextAlign::right) left -= advance;
  for (const Outline::Segment& s : outline.segments) {
    switch (s.op) {
      case Outline::Op::move:
        // The outline already has y downward with its baseline at 0, so y is just added.
        ops(out, {left + s.x[0], y + s.y[0]}, "m");
        break;
      case Outline::Op::line:
        ops(out, {left + s.x[0], y + s.y[0]}, "l");
        break;
      case Outline::Op::cubic:
        ops(out, {left + s.x[0], y + s.y[0], left + s.x[1], y + s.y[1], left + s.x[2], y + s.y[2]},
            "c");
        break;
      case Outline::Op::close:
        out += "h\n";
        break;
    }
  }
  // One fill covers all letters, and the opposite direction of inner contours keeps the holes
  // open. Text without contours, such as spaces, writes nothing, since a fill needs a path.
  if (!outline.segments.empty()) out += "f\n";
}

std::string PdfCanvas::finish() const {
  if (pages_.empty()) throw RenderError("Dokument nemá žádnou stránku");
  // 1 catalogue, 2 page tree, 3 information, 4 shared resources, then the glyphs, then each
  // page and its content.
  const std::size_t first_glyph = 5;
  // With 3 glyph objects and 2 pages this is 8: the pages are objects 8 and 10, their contents 9
  // and 11.
  const std::size_t first_page = first_glyph + objects_.size();
  // Entry i becomes object i + 1, so the order of the pushes below must match the numbers used in
  // the references.
  std::vector<std::string> body;
  body.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t p = 0; p < pages_.size(); ++p)
    kids += std::to_string(first_page + 2 * p) + " 0 R ";
  body.push_back("<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages_.size()) +
                 " >>");
  body.push_back("<< /Title " + pdf_text(title_) + " /Creator (Ruvy) /Producer (Ruvy) >>");
  std::string resources = "<< /XObject << ";
  for (const auto& [path, g] : glyphs_) {
    (void)path;
    // glyph() makes the entry before reading the file, so a picture that failed to load can leave
    // one without a name.
    if (g.name.empty()) continue;
    resources +=
        "/" + g.name + " " + std::to_string(first_glyph + std::stoul(g.name.substr(1))) + " 0 R ";
  }
  body.push_back(resources + ">> >>");
  // Four entries precede these, so objects_[0] becomes object 5, and the name G2 stands for object
  // 7.
  for (const std::string& object : objects_) body.push_back(object);
  std::string media;
  media += "[0 0 ";
  put(media, paper_width_);
  media += ' ';
  put(media, paper_height_);
  media += ']';
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    body.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + media +
                   " /Resources 4 0 R /Contents " + std::to_string(first_page + 2 * p + 1) +
                   " 0 R >>");
    body.push_back(stream_object("", pages_[p]));
  }

  // The comment with bytes above 127 marks the file as binary for programs that would otherwise
  // treat it as text.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Byte position of the object's number, taken before the object is appended.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + body[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The table also has entry 0, the head of the free list, hence one more than there are objects.
  pdf += "xref\n0 " + std::to_string(body.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[32];
    // Every entry must be exactly 20 bytes, the space before the line break included, because
    // readers find an entry by multiplying.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  // Size is one above the highest object number, and startxref gives the byte position of the
  // table, where a reader begins.
  pdf += "trailer\n<< /Size " + std::to_string(body.size() + 1) +
         " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace ruvy
