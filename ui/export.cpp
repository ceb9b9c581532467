#include "ui/export.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "ui/glyph_twin.h"
#include "ui/qt_canvas_items.h"

namespace ruvy {

namespace {

// The grey image is painted in strips this wide (a view of the window's kind, in pixels).
constexpr int kStripPx = 4096;

void check_size(const QtCanvas& canvas, const std::string& path, int scale = 1) {
  check_png_width_px(canvas.size_px().width(), path, scale);
}

// At scale 1 the bitmaps pixel for pixel; magnified, the painter's device-pixel ratio makes the
// canvas draw its glyphs from their twins.
QImage render_checked(const QtCanvas& canvas, const std::string& path, int scale) {
  const QSize size = canvas.size_px();
  QImage grey(size * scale, QImage::Format_Grayscale8);
  if (grey.isNull()) throw ExportError(cannot_save_image(path) + ": na obrázek není dost paměti.");
  grey.setDotsPerMeterX(kScreenDotsPerMeter * scale);
  grey.setDotsPerMeterY(kScreenDotsPerMeter * scale);
  // Each strip is painted straight into its columns of the grey image, with the same view and
  // offset as before, so antialiased edges at strip boundaries come out as they always have.
  // A strip is a whole number of canvas pixels.
  uchar* const bits = grey.bits();
  const int strip_px = kStripPx / scale;
  for (int x0 = 0; x0 < size.width(); x0 += strip_px) {
    const int w = std::min(strip_px, size.width() - x0);
    QImage strip(bits + std::ptrdiff_t{x0} * scale, w * scale, size.height() * scale,
                 grey.bytesPerLine(), QImage::Format_Grayscale8);
    strip.setDevicePixelRatio(scale);
    QPainter painter(&strip);
    painter.translate(-x0, 0);
    canvas.paint(painter, QRect(x0, 0, w, size.height()));
  }
  return grey;
}

void encode_png(const QImage& grey, ByteSink& out) {
  const GreyImage rows{grey.constBits(), grey.width(), grey.height(),
                       static_cast<std::size_t>(grey.bytesPerLine())};
  write_grey_png(rows, grey.dotsPerMeterX(), out);
}

// Numbers for SVG attributes: C locale, at most three decimals, no trailing zeros.
void put_number(std::string& out, double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  if (text == "-0") text = "0";
  out += text;
}

struct SvgWriter {
  ByteSink& out;
  std::string buffer;

  void flush(bool force = false) {
    if (!force && buffer.size() < (1 << 20)) return;
    out.write(buffer);
    buffer.clear();
  }
  SvgWriter& operator<<(std::string_view text) {
    buffer += text;
    return *this;
  }
  SvgWriter& operator<<(double value) {
    put_number(buffer, value);
    return *this;
  }
  SvgWriter& operator<<(char c) {
    buffer += c;
    return *this;
  }
  SvgWriter& operator<<(int value) {
    buffer += std::to_string(value);
    return *this;
  }
};

QByteArray png_base64(const QImage& image) {
  QByteArray bytes;
  QBuffer device(&bytes);
  device.open(QIODevice::WriteOnly);
  image.save(&device, "PNG");
  return bytes.toBase64();
}

// A twin as a group of black paths in the bitmap's pixel coordinates; a twin of another size
// is stretched over the bitmap's, as the window draws it.
void write_twin(SvgWriter& svg, int id, const GlyphTwin& twin, QSize bitmap) {
  svg << "<g id=\"g" << id << '"';
  const QSizeF size = twin.size();
  if (size != QSizeF(bitmap))
    svg << " transform=\"scale(" << bitmap.width() / size.width() << ' '
        << bitmap.height() / size.height() << ")\"";
  svg << ">\n";
  for (const GlyphTwin::Path& p : twin.paths()) {
    svg << "<path d=\"" << p.d << "\" fill=\"#000\"";
    if (p.even_odd) svg << " fill-rule=\"evenodd\"";
    if (p.stroke_width > 0)
      svg << " stroke=\"#000\" stroke-width=\"" << p.stroke_width << "\" stroke-linecap=\""
          << p.stroke_cap << "\" stroke-linejoin=\"" << p.stroke_join << '"';
    svg << "/>\n";
  }
  svg << "</g>\n";
}

void write_svg_item(SvgWriter& svg, const CanvasItem& item,
                    std::unordered_map<int, int>& image_ids) {
  switch (item.kind) {
    case CanvasItem::Kind::Image:
      svg << "<use xlink:href=\"#g" << image_ids.at(item.image) << "\" x=\"" << item.left
          << "\" y=\"" << item.top << "\"/>\n";
      break;
    case CanvasItem::Kind::Line:
      if (item.a == item.c || item.b == item.d) {
        svg << "<rect x=\"" << item.left << "\" y=\"" << item.top << "\" width=\""
            << item.right - item.left << "\" height=\"" << item.bottom - item.top
            << "\" fill=\"#000\" shape-rendering=\"crispEdges\"/>\n";
      } else {
        svg << "<line x1=\"" << item.a + 0.5 << "\" y1=\"" << item.b + 0.5 << "\" x2=\""
            << item.c + 0.5 << "\" y2=\"" << item.d + 0.5
            << "\" stroke=\"#000\" stroke-width=\"1\" shape-rendering=\"crispEdges\"/>\n";
      }
      break;
    case CanvasItem::Kind::Disc:
      svg << "<circle cx=\"" << item.a << "\" cy=\"" << item.b << "\" r=\"" << item.c
          << "\" fill=\"#000\"/>\n";
      break;
    case CanvasItem::Kind::Arc: {
      if (item.e <= 0) break;
      if (item.e >= 2 * std::numbers::pi) {
        svg << "<circle cx=\"" << item.a << "\" cy=\"" << item.b << "\" r=\"" << item.c
            << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>\n";
        break;
      }
      // y grows downward, so counter-clockwise on screen is SVG's negative sweep.
      const double end = item.d + item.e;
      svg << "<path d=\"M" << item.a + item.c * std::cos(item.d) << ' '
          << item.b - item.c * std::sin(item.d) << " A" << item.c << ' ' << item.c << " 0 "
          << (item.e > std::numbers::pi ? "1" : "0") << " 0 " << item.a + item.c * std::cos(end)
          << ' ' << item.b - item.c * std::sin(end)
          << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>\n";
      break;
    }
  }
}

}  // namespace

QImage render_image(const QtCanvas& canvas, int scale) {
  check_png_scale(scale);
  check_size(canvas, "", scale);
  return render_checked(canvas, "", scale);
}

void write_png(const QtCanvas& canvas, ByteSink& out, int scale) {
  check_png_scale(scale);
  const std::string& path = out.path();
  check_size(canvas, path, scale);
  encode_png(render_checked(canvas, path, scale), out);
}

void write_svg(const QtCanvas& canvas, ByteSink& out) {
  const std::string& path = out.path();
  const QSize size = canvas.size_px();
  if (size.width() <= 0) throw ExportError(cannot_save_image(path) + ": plátno je prázdné.");
  SvgWriter svg{out, {}};
  const int w = size.width(), h = size.height();
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "version=\"1.2\" baseProfile=\"tiny\" stroke=\"none\" width=\""
      << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << ' ' << h << "\">\n"
      << "<rect x=\"0\" y=\"0\" width=\"" << w << "\" height=\"" << h << "\" fill=\"#fff\"/>\n";

  // Each distinct glyph is defined once, as the paths of its vector twin, and placed by
  // reference; a glyph without a twin is embedded as its bitmap.
  std::unordered_map<int, int> image_ids;
  svg << "<defs>\n";
  canvas.for_each_item([&](const CanvasItem& item) {
    if (item.kind != CanvasItem::Kind::Image || image_ids.contains(item.image)) return;
    const int id = static_cast<int>(image_ids.size());
    image_ids.emplace(item.image, id);
    const QImage& image = canvas.item_image(item);
    if (const GlyphTwin* twin = canvas.item_twin(item)) {
      write_twin(svg, id, *twin, image.size());
    } else {
      svg << "<image id=\"g" << id << "\" width=\"" << image.width() << "\" height=\""
          << image.height() << "\" xlink:href=\"data:image/png;base64,"
          << png_base64(image).toStdString() << "\"/>\n";
    }
    svg.flush();
  });
  svg << "</defs>\n";
  canvas.for_each_item([&](const CanvasItem& item) {
    write_svg_item(svg, item, image_ids);
    svg.flush();
  });
  svg << "</svg>\n";
  svg.flush(true);
}

}  // namespace ruvy
