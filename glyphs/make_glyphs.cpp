// Draws the glyph images the score is assembled from and writes each as a 24-bit BMP file and
// as its vector twin, an SVG file of the same name and pixel size made from the same shapes.
//
//   ruvy-glyphs OUTDIR [--preview PREVIEW.png] [--icon ICONDIR]
//
// --icon also draws the program's icon, a treble clef on a staff, into ICONDIR as a hicolor
// theme (ICONDIR/hicolor/NxN/apps/ruvy.png and ICONDIR/hicolor/scalable/apps/ruvy.svg).
//
// Geometry is in pixels of the canvas (15 twips each); a pixel row r covers y in [r, r + 1].
// The program paints every image with its top-left corner at the twip position rounded to the
// nearest pixel, and the staff lines land on rows 39, 45, 51, 57 and 63. Each image puts its
// note head, rest or curl where those positions make it meet the staff.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSvgRenderer>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kSpace = 6.0;  // staff space in pixels (90 twips)

const char* kMusicFont = "/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf";
const char* kDigitFont = "/usr/share/fonts/truetype/noto/NotoSerif-Bold.ttf";

// Music font code points (Unicode Musical Symbols).
constexpr char32_t kGClef = 0x1D11E;
constexpr char32_t kWholeHead = 0x1D15D;
constexpr char32_t kBlackHead = 0x1D158;
constexpr char32_t kFlag8 = 0x1D16E;
constexpr char32_t kQuarterRest = 0x1D13D;
constexpr char32_t kEighthRest = 0x1D13E;
constexpr char32_t kFlat = 0x266D;

class Fonts {
 public:
  Fonts() {
    // The music font has four staff spaces to the em, so this size gives 6 px spaces.
    music_.loadFromFile(QString::fromUtf8(kMusicFont), 4 * kSpace, QFont::PreferNoHinting);
    digits_.loadFromFile(QString::fromUtf8(kDigitFont), 100, QFont::PreferNoHinting);
    if (!music_.isValid()) throw std::runtime_error(std::string("cannot load font ") + kMusicFont);
    if (!digits_.isValid()) throw std::runtime_error(std::string("cannot load font ") + kDigitFont);
  }
  QPainterPath music(char32_t c) const { return path(music_, c); }
  // The same glyph with `space` pixels to the staff space.
  QPainterPath music(char32_t c, double space) const {
    QRawFont sized = music_;
    sized.setPixelSize(4 * space);
    return path(sized, c);
  }
  QPainterPath digit(char c) const { return path(digits_, static_cast<char32_t>(c)); }

 private:
  static QPainterPath path(const QRawFont& font, char32_t c) {
    const auto idx = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
    if (idx.isEmpty() || idx[0] == 0) throw std::runtime_error("glyph missing from font");
    return font.pathForGlyph(idx[0]);
  }
  QRawFont music_;
  QRawFont digits_;
};

// Moves and scales `p` so that its bounding box becomes `box`.
QPainterPath fit(const QPainterPath& p, const QRectF& box) {
  const QRectF r = p.boundingRect();
  QTransform t;
  t.translate(box.left(), box.top());
  t.scale(box.width() / r.width(), box.height() / r.height());
  t.translate(-r.left(), -r.top());
  return t.map(p);
}

// Moves `p` (at its own size) so that its bounding box starts at (x, y).
QPainterPath place(const QPainterPath& p, double x, double y) {
  const QRectF r = p.boundingRect();
  return p.translated(x - r.left(), y - r.top());
}

// Numbers for the SVG files: at most three decimals, no trailing zeros.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string text(buf);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// SVG path data of `p`; a subpath that returns to its start is closed, so a stroke joins there.
std::string path_data(const QPainterPath& p) {
  std::string d;
  QPointF start, at;
  bool open = false;
  auto close = [&] {
    if (open && std::abs(at.x() - start.x()) < 1e-9 && std::abs(at.y() - start.y()) < 1e-9)
      d += 'Z';
    open = false;
  };
  auto point = [&](const QPointF& q) { d += number(q.x()) + ' ' + number(q.y()); };
  for (int i = 0; i < p.elementCount(); ++i) {
    const QPainterPath::Element e = p.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        close();
        start = at = e;
        open = true;
        d += 'M';
        point(e);
        break;
      case QPainterPath::LineToElement:
        at = e;
        d += 'L';
        point(e);
        break;
      case QPainterPath::CurveToElement: {
        if (i + 2 >= p.elementCount()) throw std::logic_error("curve without its control points");
        d += 'C';
        point(e);
        d += ' ';
        point(p.elementAt(i + 1));
        d += ' ';
        at = p.elementAt(i + 2);
        point(at);
        i += 2;
        break;
      }
      case QPainterPath::CurveToDataElement:
        throw std::logic_error("stray curve data in a path");
    }
  }
  close();
  return d;
}

// One glyph image being drawn: white, with black ink. Every shape goes both onto the bitmap and
// into the vector twin, so the two are the same picture.
class Sheet {
 public:
  Sheet(int w, int h) : img_(w, h, QImage::Format_RGB32) { img_.fill(Qt::white); }
  // `bold` widens the outline by that many pixels in all, so hairlines of a font glyph
  // still read as ink at six pixels to the space.
  void fill(const QPainterPath& p, double bold = 0.0) {
    QPainter painter(&img_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(p, Qt::black);
    if (bold > 0)
      painter.strokePath(p, QPen(Qt::black, bold, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    shapes_.push_back({p, bold});
  }
  // Whole-pixel rectangle: stems and rest blocks stay crisp.
  void block(int x, int y, int w, int h) {
    QPainter painter(&img_);
    painter.fillRect(x, y, w, h, Qt::black);
    QPainterPath r;
    r.addRect(x, y, w, h);
    shapes_.push_back({r, 0.0});
  }
  const QImage& image() const { return img_; }

  // The twin: no background, only the ink, in the bitmap's pixel coordinates.
  std::string svg() const {
    const std::string w = std::to_string(img_.width()), h = std::to_string(img_.height());
    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" "
        "baseProfile=\"tiny\" width=\"" +
        w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h + "\">\n";
    for (const Shape& s : shapes_) {
      out += "<path d=\"" + path_data(s.path) + "\" fill=\"#000\" fill-rule=\"" +
             (s.path.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd") + '"';
      if (s.bold > 0)
        out += " stroke=\"#000\" stroke-width=\"" + number(s.bold) +
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
      out += "/>\n";
    }
    return out + "</svg>\n";
  }

 private:
  struct Shape {
    QPainterPath path;
    double bold;
  };
  QImage img_;
  std::vector<Shape> shapes_;
};

void write_file(const QString& file, std::string_view bytes) {
  std::ofstream f(file.toStdString(), std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + file.toStdString());
}

void write_bmp(const QImage& img, const QString& file) {
  const int w = img.width();
  const int h = img.height();
  const int stride = (w * 3 + 3) & ~3;
  const std::uint32_t data_size = static_cast<std::uint32_t>(stride * h);
  std::vector<unsigned char> out(54 + data_size, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = v & 0xff;
    out[at + 1] = (v >> 8) & 0xff;
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xffff);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + data_size);
  put32(10, 54);
  put32(14, 40);  // BITMAPINFOHEADER
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));  // positive: rows stored bottom-up
  put16(26, 1);
  put16(28, 24);
  put32(30, 0);  // BI_RGB
  put32(34, data_size);
  put32(38, 3780);  // 96 dpi
  put32(42, 3780);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = out.data() + 54 + static_cast<std::size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const QRgb c = img.pixel(x, y);
      row[3 * x] = static_cast<unsigned char>(qBlue(c));
      row[3 * x + 1] = static_cast<unsigned char>(qGreen(c));
      row[3 * x + 2] = static_cast<unsigned char>(qRed(c));
    }
  }
  write_file(file, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

// Note heads: a space tall. The program draws a ledger line over the pixel columns -3 to 12 of
// the head's 150-twip slot (10 to 22 after a sharp), so the heads are centred on column 5.0 of
// the slot (15.0 after a sharp) and the line overhangs them by the same 4 px on both sides.
constexpr double kHeadX = 1.0;
constexpr double kHeadW = 8.0;
constexpr double kHeadH = 6.4;
constexpr double kWholeX = 0.0;
constexpr double kWholeW = 10.0;
constexpr double kWholeH = 6.2;
// The opening of a half-note head: a slim oval along the head's tilt, so the ring is as heavy
// above and below as an engraved half note's and thins only at the two ends of the opening.
constexpr double kHoleRx = 2.55;
constexpr double kHoleRy = 1.05;
constexpr double kHoleTilt = 32.0;  // degrees, rising to the right
constexpr double kStemLen = 3.5 * kSpace;
// A flag hanging below a head needs a little more stem to clear it; going up there is no room,
// the image top is fixed 335 twips above the head.
constexpr double kFlagStemDown = 3.75 * kSpace;
// In a sharpened image the head's slot starts 150 twips in.
constexpr double kSharpSlot = 10.0;

// Head centre rows (centre of the pixel row) inside the images.
constexpr double kCentreDown = 3.5;    // natural, stem down or whole: 55 twips below the top
constexpr double kCentreUp = 22.5;     // stem up: 335 twips below the top
constexpr double kCentreSharp = 10.5;  // sharpened, stem down or whole: 155 twips below the top

// How much the font glyphs are widened (see Sheet::fill).
constexpr double kFlagBold = 0.5;
constexpr double kClefBold = 0.3;
constexpr double kDigitBold = 0.5;
constexpr double kRestBold = 0.4;
constexpr double kFlatBold = 0.3;

// The two heavy beams of a sharp or natural, a space apart around `cy`, rising to the right by
// `rise` over x `left` to `right`, `half` thick on either side of their middle.
void add_beams(QPainterPath& p, double cy, double rise, double half, double left, double right) {
  for (double off : {-2.5, 2.5}) {
    const double y = cy + off;
    QPainterPath beam;
    beam.moveTo(left, y + rise / 2 - half);
    beam.lineTo(right, y - rise / 2 - half);
    beam.lineTo(right, y - rise / 2 + half);
    beam.lineTo(left, y + rise / 2 + half);
    beam.closeSubpath();
    p.addPath(beam);
  }
}

// A sharp centred vertically on `cy`, within x 0..kSharpSlot, drawn on the pixel grid.
QPainterPath sharp(double cy) {
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  // Upright strokes one pixel wide; the right one stands a little higher, as engraved.
  p.addRect(QRectF(3, std::round(cy - 7.5), 1, 15.5));
  p.addRect(QRectF(6, std::round(cy - 8.5), 1, 15.5));
  // Centred on the uprights and ending clear of the head (and of the stem of a note with its
  // stem down).
  add_beams(p, cy, 1.6, 1.0, 1.5, 8.5);
  return p.simplified();
}

// A natural sign centred vertically on `cy`, in the sharp's place and drawn the same way: the
// left upright rises, the right one falls, joined by two heavy beams.
QPainterPath natural(double cy) {
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  p.addRect(QRectF(2, std::round(cy - 8.5), 1, 12));
  p.addRect(QRectF(6, std::round(cy - 3.5), 1, 12));
  add_beams(p, cy, 1.4, 1.1, 2, 7);
  return p.simplified();
}

// A flat from the music font: its bowl around `cy`, the stem rising two spaces above it, within
// the sharp's columns.
QPainterPath flat(const Fonts& fonts, double cy) {
  const QPainterPath glyph = fonts.music(kFlat);
  const QRectF r = glyph.boundingRect();
  const double h = 13.0, w = std::min(r.width() * h / r.height(), 6.0);
  // The stem on the pixel grid, crisp as the sharp's uprights.
  QPainterPath stem;
  stem.addRect(QRectF(2.0, std::round(cy - 9.5), 1.0, 12.5));
  return fit(glyph, QRectF(2.0 + kFlatBold / 2, cy - 9.5, w, h)).united(stem);
}

enum class Value { Eighth = 1, Quarter = 2, Half = 4, Whole = 8 };
enum class Sign { None, Sharp, Natural, Flat };

struct NoteSpec {
  Value value;
  Sign sign;
  bool up;
};

// The black head's outline with an opening cut out (even-odd fill).
QPainterPath half_head(const Fonts& fonts, const QRectF& box) {
  QPainterPath p = fit(fonts.music(kBlackHead), box);
  p.setFillRule(Qt::OddEvenFill);
  QPainterPath hole;
  hole.addEllipse(QPointF(0, 0), kHoleRx, kHoleRy);
  QTransform t;
  t.translate(box.center().x(), box.center().y());
  t.rotate(-kHoleTilt);
  p.addPath(t.map(hole));
  return p;
}

Sheet draw_note(const Fonts& fonts, NoteSpec n) {
  const bool signed_ = n.sign != Sign::None;
  const double slot = signed_ ? kSharpSlot : 0.0;  // left edge of the head's slot
  double cy;
  if (n.up)
    cy = kCentreUp;
  else
    cy = signed_ ? kCentreSharp : kCentreDown;

  const bool flag = n.value == Value::Eighth;
  const bool stem = n.value != Value::Whole;
  const double hx = slot + (stem ? kHeadX : kWholeX);  // head's left edge
  int w = static_cast<int>(std::ceil(hx + (stem ? kHeadW : kWholeW))) + 1;
  int h;
  if (!stem)
    h = static_cast<int>(std::ceil(cy + kWholeH / 2));
  else if (n.up)
    h = static_cast<int>(std::ceil(cy + kHeadH / 2));
  else
    h = static_cast<int>(std::ceil(cy + (flag ? kFlagStemDown : kStemLen)));
  if (signed_) h = std::max(h, static_cast<int>(std::ceil(cy + 9)));

  // The stem: one pixel column at the head's right edge (up) or left edge (down).
  const int sx = n.up ? static_cast<int>(hx + kHeadW) - 1 : static_cast<int>(hx);

  // A touch shorter than the font's flag, so it clears the head of a three-and-a-half-space stem.
  const QPainterPath flag_path = QTransform::fromScale(0.95, 0.85).map(fonts.music(kFlag8));
  const QRectF fr = flag_path.boundingRect();
  if (flag && n.up) w = std::max(w, static_cast<int>(std::ceil(sx + fr.width())) + 1);

  Sheet s(w, h);
  switch (n.sign) {
    case Sign::Sharp:
      s.fill(sharp(cy));
      break;
    case Sign::Natural:
      s.fill(natural(cy));
      break;
    case Sign::Flat:
      s.fill(flat(fonts, cy), kFlatBold);
      break;
    case Sign::None:
      break;
  }

  if (n.value == Value::Whole) {
    s.fill(fit(fonts.music(kWholeHead), QRectF(hx, cy - kWholeH / 2, kWholeW, kWholeH)));
    return s;
  }
  const QRectF box(hx, cy - kHeadH / 2, kHeadW, kHeadH);
  s.fill(n.value == Value::Half ? half_head(fonts, box) : fit(fonts.music(kBlackHead), box));

  const double tip = n.up ? cy - kStemLen : cy + (flag ? kFlagStemDown : kStemLen);
  if (n.up) {
    const int top = static_cast<int>(std::floor(tip));
    s.block(sx, top, 1, static_cast<int>(std::round(cy)) - top);
  } else {
    const int top = static_cast<int>(std::round(cy));
    s.block(sx, top, 1, static_cast<int>(std::ceil(tip)) - top);
  }
  if (flag) {
    if (n.up) {
      s.fill(place(flag_path, sx, std::floor(tip)), kFlagBold);
    } else {
      // The downward flag mirrors the upward one about the horizontal.
      QPainterPath down = QTransform::fromScale(1, -1).map(flag_path);
      const QRectF dr = down.boundingRect();
      s.fill(down.translated(sx - dr.left(), std::ceil(tip) - dr.bottom()), kFlagBold);
    }
  }
  return s;
}

Sheet draw_clef(const Fonts& fonts) {
  // Painted at (30, 400) twips: pixel (2, 27). The curl sits on the G line, row 57,
  // and the glyph's baseline is the bottom line, row 63 (centre 36.5 inside the image).
  const QPainterPath clef = fonts.music(kGClef);
  const QRectF r = clef.boundingRect();
  const double baseline = 63.5 - 27.0;
  const QPainterPath p = clef.translated(0.5 - r.left(), baseline);
  const QRectF b = p.boundingRect();
  Sheet s(static_cast<int>(std::ceil(b.right())) + 1, static_cast<int>(std::ceil(b.bottom())) + 1);
  s.fill(p, kClefBold);
  return s;
}

Sheet draw_time(const Fonts& fonts, char upper) {
  // Painted at (400, 600) twips: pixel (27, 40). The staff's top line is row 39 (-0.5 here),
  // the middle row 51 (11.5), the bottom row 63 (23.5): each digit fills two spaces.
  constexpr int w = 12, h = 24;
  Sheet s(w, h);
  auto digit = [&](char c, double top, double bottom) {
    const QPainterPath d = fonts.digit(c);
    const QRectF r = d.boundingRect();
    const double dh = bottom - top;
    const double dw = std::min(r.width() * dh / r.height() * 1.2, w - 1.0);
    s.fill(fit(d, QRectF((w - dw) / 2, top + kDigitBold / 2, dw, dh - kDigitBold)), kDigitBold);
  };
  digit(upper, 0.0, 11.6);
  digit('4', 11.9, 23.5);
  return s;
}

// One digit of a time signature drawn from digits: two spaces tall, as in the images above,
// in a column of 150 twips. The upper number is painted at 600 twips (pixel row 40), the lower
// at 780 (row 52), so a digit fills the two spaces below its top.
Sheet draw_digit(const Fonts& fonts, char c) {
  constexpr int w = 10, h = 12;
  Sheet s(w, h);
  const QPainterPath d = fonts.digit(c);
  const QRectF r = d.boundingRect();
  const double dh = 11.6;
  // A white column on both sides, so two digits side by side stay apart.
  const double dw = std::min(r.width() * dh / r.height() * 1.2, w - 3.0);
  s.fill(fit(d, QRectF((w - dw) / 2, kDigitBold / 2, dw, dh - kDigitBold)), kDigitBold);
  return s;
}

// A sign of the key signature alone: the sharp or flat of a sharpened note image with its
// middle on the same row, so the program places it by the same rule.
Sheet draw_key_sign(const Fonts& fonts, Sign sign) {
  Sheet s(10, static_cast<int>(std::ceil(kCentreSharp + 9)));
  if (sign == Sign::Sharp)
    s.fill(sharp(kCentreSharp));
  else
    s.fill(flat(fonts, kCentreSharp), kFlatBold);
  return s;
}

Sheet draw_rest(const Fonts& fonts, Value v) {
  switch (v) {
    case Value::Whole: {
      // Top 680 twips: row 45, the fourth line; the block hangs half a space below it.
      Sheet s(10, 4);
      s.block(1, 0, 8, 4);
      return s;
    }
    case Value::Half: {
      // Top 720 twips: row 48; the block sits on the middle line, row 51.
      Sheet s(10, 4);
      s.block(1, 0, 8, 4);
      return s;
    }
    case Value::Quarter: {
      // Top 620 twips: row 41; the glyph is centred on the middle line (10.5 here).
      const QPainterPath r = fonts.music(kQuarterRest);
      const QRectF b = r.boundingRect();
      const double top = 10.5 - b.height() / 2;
      Sheet s(static_cast<int>(std::ceil(b.width() + 1.5)) + 1,
              static_cast<int>(std::ceil(top + b.height())) + 1);
      s.fill(place(r, 1.5, top), kRestBold);
      return s;
    }
    case Value::Eighth: {
      // Top 690 twips: row 46, just under the fourth line; the stem reaches the second line.
      const QPainterPath r = fonts.music(kEighthRest);
      const QRectF b = r.boundingRect();
      Sheet s(static_cast<int>(std::ceil(b.width() + 1.5)) + 1,
              static_cast<int>(std::ceil(b.height() + 0.2)) + 1);
      s.fill(place(r, 1.5, 0.2 + kRestBold / 2), kRestBold);
      return s;
    }
  }
  throw std::logic_error("unknown rest value");
}

// A staff with glyphs put where the program paints them, on a painter that magnifies: the
// bitmaps pixel for pixel, or (`twins`) their vector twins. Lines and dots follow the program's
// pixel rules.
void draw_staff(QPainter& p, const QString& dir, bool twins) {
  auto px = [](double twips) { return static_cast<int>(std::floor(twips / 15 + 0.5)); };
  auto paste = [&](const QString& rel, double tx, double ty) {
    const QString bmp = dir + "/" + rel;
    QImage g(bmp);
    if (g.isNull()) throw std::runtime_error("cannot read " + bmp.toStdString());
    const QRectF at(px(tx), px(ty), g.width(), g.height());
    if (!twins) {
      p.drawImage(at.topLeft(), g);
      return;
    }
    const QString svg = bmp.left(bmp.size() - 4) + ".svg";
    QSvgRenderer r(svg);
    if (!r.isValid()) throw std::runtime_error("cannot read " + svg.toStdString());
    r.render(&p, at);
  };
  // Axis-parallel lines cover the pixels of both end points.
  auto rule = [&](double x1, double y1, double x2, double y2) {
    p.fillRect(QRect(px(x1), px(y1), px(x2) - px(x1) + 1, px(y2) - px(y1) + 1), Qt::black);
  };
  auto note = [&](int value, int code, double left) {
    const bool odd = code % 2 != 0;
    const int e = code - code % 2;
    const bool up = value != 8 && code < 14;
    double top;
    if (!up)
      top = odd ? 885 - 22.5 * e : 985 - 22.5 * code;
    else
      top = 705 - 22.5 * e;
    paste(QString("ruvy/%1%2%3.bmp").arg(odd ? "#" : "").arg(value).arg(up ? "U" : ""), left, top);
    const double hl = odd ? left + 150 : left;
    if (code < 2) rule(hl - 45, 1040, hl + 180, 1040);
    if (code > 23) rule(hl - 45, 500, hl + 180, 500);
    return left + (odd ? 525 : 375);
  };
  auto dot = [&](double x, double y, double r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(x / 15 + 0.5, y / 15 + 0.5), r / 15, r / 15);
    p.restore();
  };
  paste("klic.bmp", 30, 400);
  paste("takty/3.bmp", 400, 600);
  double x = 750;
  struct N {
    int value, code;
    bool dotted;
  };
  const N notes[] = {{2, 0, false},  {2, 4, true},   {1, 8, false},  {1, 13, false}, {2, 15, false},
                     {4, 20, false}, {4, 26, false}, {8, 1, false},  {8, 17, false}, {4, 7, true},
                     {2, 24, false}, {1, 18, false}, {1, 11, false}, {4, 14, true},  {4, 3, false}};
  for (const N& n : notes) {
    x = note(n.value, n.code, x);
    // A dot goes in the space above a head on a line.
    const int e = n.code - n.code % 2;
    if (n.dotted) dot(x - 200, 1040 - 22.5 * e - (e % 4 == 0 ? 45 : 0), 20);
  }
  const char* rests[] = {"pomlky/1.bmp", "pomlky/2.bmp", "pomlky/4.bmp", "pomlky/8.bmp"};
  const double rest_top[] = {690, 620, 720, 680};
  for (int i = 0; i < 4; ++i) {
    paste(rests[i], x, rest_top[i]);
    x += 180;
  }
  paste("pomlky/2.bmp", x, 620);
  dot(x + 210, 720, 15);
  x += 270;
  rule(x, 600, x, 950);
  paste("takty/4.bmp", x + 200, 600);
  paste("takty/5.bmp", x + 400, 600);
  for (int j = 1; j <= 5; ++j) rule(0, 500 + 90 * j, 600 * 15, 500 + 90 * j);
}

// The preview: the staff from the bitmaps above the same staff from the twins, both four times
// magnified.
void write_preview(const QString& dir, const QString& file) {
  constexpr int scale = 4;
  constexpr int w = 600, h = 137;
  QImage out(w * scale, 2 * h * scale, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  for (bool twins : {false, true}) {
    p.save();
    p.translate(0, twins ? h * scale : 0);
    p.scale(scale, scale);
    draw_staff(p, dir, twins);
    p.restore();
  }
  p.end();
  if (!out.save(file)) throw std::runtime_error("cannot write " + file.toStdString());
}

// Writes `rel` + ".bmp" and its twin `rel` + ".svg".
void write(const Sheet& sheet, const QString& dir, const QString& rel) {
  const QString file = dir + "/" + rel;
  if (!QDir().mkpath(QFileInfo(file).path()))
    throw std::runtime_error("cannot create folder for " + file.toStdString());
  write_bmp(sheet.image(), file + ".bmp");
  write_file(file + ".svg", sheet.svg());
}

// The program's icon, in a 256-unit square: a treble clef on five staff lines, on a light
// rounded tile. Each shape is a path with its colour, so the PNG sizes and the SVG agree.
struct IconShape {
  QPainterPath path;
  const char* colour;
};

std::vector<IconShape> icon_shapes(const Fonts& fonts) {
  constexpr double kUnit = 256.0, kIconSpace = 26.0, kTop = 76.0;
  std::vector<IconShape> shapes;
  QPainterPath tile;
  tile.addRoundedRect(QRectF(12, 12, kUnit - 24, kUnit - 24), 40, 40);
  shapes.push_back({tile, "#fbf6e9"});
  QPainterPath frame;
  frame.addRoundedRect(QRectF(12, 12, kUnit - 24, kUnit - 24), 40, 40);
  frame.addRoundedRect(QRectF(20, 20, kUnit - 40, kUnit - 40), 33, 33);
  frame.setFillRule(Qt::OddEvenFill);
  shapes.push_back({frame, "#7a5a2f"});
  QPainterPath lines;
  for (int i = 0; i < 5; ++i) lines.addRect(QRectF(34, kTop + i * kIconSpace - 3, kUnit - 68, 6));
  shapes.push_back({lines, "#2b2b2b"});
  // The curl on the G line, the glyph's baseline on the bottom line.
  const QPainterPath clef = fonts.music(kGClef, kIconSpace);
  const QRectF r = clef.boundingRect();
  shapes.push_back({clef.translated(kUnit / 2 - r.center().x(), kTop + 4 * kIconSpace), "#111"});
  return shapes;
}

void write_icon(const Fonts& fonts, const QString& dir) {
  const std::vector<IconShape> shapes = icon_shapes(fonts);
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    for (const IconShape& s : shapes) p.fillPath(s.path, QColor(QString::fromLatin1(s.colour)));
    p.end();
    const QString folder = dir + QString("/hicolor/%1x%1/apps").arg(size);
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    if (!img.save(folder + "/ruvy.png")) throw std::runtime_error("cannot write the icon");
  }
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  for (const IconShape& s : shapes)
    svg += "<path d=\"" + path_data(s.path) + "\" fill=\"" + s.colour + "\" fill-rule=\"" +
           (s.path.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd") + "\"/>\n";
  svg += "</svg>\n";
  const QString folder = dir + "/hicolor/scalable/apps";
  if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
  write_file(folder + "/ruvy.svg", svg);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  QString out, preview, icon;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--preview" && i + 1 < args.size())
      preview = args[++i];
    else if (args[i] == "--icon" && i + 1 < args.size())
      icon = args[++i];
    else if (out.isEmpty() && !args[i].startsWith("-"))
      out = args[i];
    else {
      std::fprintf(stderr, "usage: ruvy-glyphs OUTDIR [--preview FILE.png] [--icon ICONDIR]\n");
      return 2;
    }
  }
  if (out.isEmpty()) {
    std::fprintf(stderr, "usage: ruvy-glyphs OUTDIR [--preview FILE.png] [--icon ICONDIR]\n");
    return 2;
  }
  try {
    const Fonts fonts;
    write(draw_clef(fonts), out, "klic");
    for (char d : {'3', '4', '5'}) write(draw_time(fonts, d), out, QString("takty/%1").arg(d));
    for (char d = '0'; d <= '9'; ++d)
      write(draw_digit(fonts, d), out, QString("takty/cifry/%1").arg(d));
    write(draw_key_sign(fonts, Sign::Sharp), out, "znaky/#");
    write(draw_key_sign(fonts, Sign::Flat), out, "znaky/b");
    for (Value v : {Value::Eighth, Value::Quarter, Value::Half, Value::Whole}) {
      const int n = static_cast<int>(v);
      write(draw_rest(fonts, v), out, QString("pomlky/%1").arg(n));
      for (Sign sign : {Sign::None, Sign::Sharp, Sign::Natural, Sign::Flat}) {
        const char* prefixes[] = {"", "#", "n", "b"};
        const QString prefix = prefixes[static_cast<int>(sign)];
        write(draw_note(fonts, {v, sign, false}), out, QString("ruvy/%1%2").arg(prefix).arg(n));
        if (v != Value::Whole)
          write(draw_note(fonts, {v, sign, true}), out, QString("ruvy/%1%2U").arg(prefix).arg(n));
      }
    }
    if (!preview.isEmpty()) write_preview(out, preview);
    if (!icon.isEmpty()) write_icon(fonts, icon);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ruvy-glyphs: %s\n", e.what());
    return 1;
  }
  return 0;
}
