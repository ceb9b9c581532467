#include "render/glyph_set.h"

#include <expat.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "render/canvas.h"
#include "render/twin_path.h"

namespace ruvy {

namespace {

// A twin is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxTwinBytes = 1 << 20;

// Path data goes into SVG output as it stands, so it may hold nothing that could end the
// attribute or start markup.
bool plain_path_data(std::string_view d) {
  if (d.empty()) return false;
  for (char c : d) {
    const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ' ' ||
                    c == ',' || c == 'e' || c == 'E' || c == '\n' || c == '\t' || c == '\r' ||
                    std::string_view("MmLlHhVvCcQqZz").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// M, L, H, V, C, Q and Z, absolute and relative, into absolute moves, lines, cubics and closes.
bool parse_path_data(std::string_view d, TwinPath& out) {
  std::size_t i = 0;
  const auto skip = [&] {
    while (i < d.size() &&
           (d[i] == ' ' || d[i] == ',' || d[i] == '\n' || d[i] == '\t' || d[i] == '\r'))
      ++i;
  };
  const auto number = [&](double& v) {
    skip();
    if (i >= d.size()) return false;
    const char* begin = d.data() + i;
    if (*begin == '+') ++begin;
    const auto [end, ec] = std::from_chars(begin, d.data() + d.size(), v);
    if (ec != std::errc() || !std::isfinite(v)) return false;
    i = static_cast<std::size_t>(end - d.data());
    return true;
  };
  double cx = 0, cy = 0, sx = 0, sy = 0;
  bool open = false;  // a move has started the current outline
  char command = 0;
  const auto add = [&](TwinPath::Op op, std::initializer_list<double> xy) {
    out.ops.push_back(op);
    out.xy.insert(out.xy.end(), xy);
  };
  while (true) {
    skip();
    if (i >= d.size()) break;
    if (std::isalpha(static_cast<unsigned char>(d[i]))) {
      command = d[i++];
    } else if (command == 0 || command == 'Z' || command == 'z') {
      return false;
    }
    const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
    const double ox = rel ? cx : 0, oy = rel ? cy : 0;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    if (upper != 'M' && !open) return false;
    switch (upper) {
      case 'Z':
        add(TwinPath::Op::close, {});
        cx = sx;
        cy = sy;
        break;
      case 'M': {
        double x, y;
        if (!number(x) || !number(y)) return false;
        cx = sx = ox + x;
        cy = sy = oy + y;
        add(TwinPath::Op::move, {cx, cy});
        open = true;
        command = rel ? 'l' : 'L';  // further pairs are lines
        break;
      }
      case 'L': {
        double x, y;
        if (!number(x) || !number(y)) return false;
        cx = ox + x;
        cy = oy + y;
        add(TwinPath::Op::line, {cx, cy});
        break;
      }
      case 'H': {
        double x;
        if (!number(x)) return false;
        cx = ox + x;
        add(TwinPath::Op::line, {cx, cy});
        break;
      }
      case 'V': {
        double y;
        if (!number(y)) return false;
        cy = oy + y;
        add(TwinPath::Op::line, {cx, cy});
        break;
      }
      case 'C': {
        double v[6];
        for (double& n : v)
          if (!number(n)) return false;
        add(TwinPath::Op::cubic,
            {ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]});
        cx = ox + v[4];
        cy = oy + v[5];
        break;
      }
      case 'Q': {
        double v[4];
        for (double& n : v)
          if (!number(n)) return false;
        const double qx = ox + v[0], qy = oy + v[1], ex = ox + v[2], ey = oy + v[3];
        add(TwinPath::Op::cubic, {cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy),
                                  ex + 2.0 / 3 * (qx - ex), ey + 2.0 / 3 * (qy - ey), ex, ey});
        cx = ex;
        cy = ey;
        break;
      }
      default:
        return false;
    }
  }
  return !out.ops.empty();
}

bool black(const std::string& colour) {
  return colour.empty() || colour == "#000" || colour == "#000000" || colour == "black";
}

// One of `allowed`, or the first of them when the attribute is absent.
bool one_of(const std::string& value, std::initializer_list<const char*> allowed,
            std::string& out) {
  if (value.empty()) {
    out = *allowed.begin();
    return true;
  }
  for (const char* a : allowed) {
    if (value == a) {
      out = a;
      return true;
    }
  }
  return false;
}

bool read_number(std::string_view text, double& v) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v);
}

struct TwinReader {
  Twin twin;
  int depth = 0;
  int path_depth = 0;  // depth of the open <path>, 0 when none
  bool failed = false;

  void start(const std::string& name, const std::map<std::string, std::string>& a) {
    const auto get = [&](const char* key) {
      const auto it = a.find(key);
      return it == a.end() ? std::string() : it->second;
    };
    ++depth;
    if (path_depth != 0) {  // nothing inside a path
      failed = true;
      return;
    }
    if (depth == 1) {
      if (name != "svg") {
        failed = true;
        return;
      }
      // The view box is the bitmap's pixel grid: it starts at the origin.
      const std::string view_box = get("viewBox");
      std::string_view rest = view_box;
      double box[4];
      int n = 0;
      for (; n < 4; ++n) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
        std::size_t len = 0;
        while (len < rest.size() && rest[len] != ' ' && rest[len] != ',') ++len;
        if (len == 0 || !read_number(rest.substr(0, len), box[n])) break;
        rest.remove_prefix(len);
      }
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      if (n != 4 || !rest.empty() || box[0] != 0 || box[1] != 0 || !(box[2] > 0) || !(box[3] > 0)) {
        failed = true;
        return;
      }
      twin.width = box[2];
      twin.height = box[3];
      return;
    }
    if (name == "g") {
      // Only plain groups: nothing on them changes what their paths draw.
      for (const auto& [key, value] : a)
        if (key != "id") failed = true;
      return;
    }
    if (name != "path") {
      failed = true;
      return;
    }
    path_depth = depth;
    TwinPath p;
    p.d = get("d");
    if (!plain_path_data(p.d) || !parse_path_data(p.d, p) || !black(get("fill"))) {
      failed = true;
      return;
    }
    const std::string rule = get("fill-rule");
    if (!rule.empty() && rule != "nonzero" && rule != "evenodd") {
      failed = true;
      return;
    }
    p.even_odd = rule == "evenodd";
    const std::string stroke = get("stroke");
    if (!stroke.empty() && stroke != "none") {
      if (!black(stroke)) {
        failed = true;
        return;
      }
      p.stroke_width = 1;  // SVG's default
      if (a.contains("stroke-width") && !read_number(get("stroke-width"), p.stroke_width)) {
        failed = true;
        return;
      }
      if (p.stroke_width < 0) {
        failed = true;
        return;
      }
    }
    if (!one_of(get("stroke-linecap"), {"butt", "round", "square"}, p.stroke_cap) ||
        !one_of(get("stroke-linejoin"), {"miter", "round", "bevel"}, p.stroke_join)) {
      failed = true;
      return;
    }
    twin.paths.push_back(std::move(p));
  }

  void end() {
    if (depth == path_depth) path_depth = 0;
    --depth;
  }

  static void on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<TwinReader*>(user);
    if (self->failed) return;
    std::map<std::string, std::string> a;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
      a[attributes[i]] = attributes[i + 1];
    self->start(name, a);
  }
  static void on_end(void* user, const XML_Char*) { static_cast<TwinReader*>(user)->end(); }
};

}  // namespace

std::optional<Twin> parse_twin(std::string_view svg) {
  if (svg.size() > kMaxTwinBytes) return std::nullopt;
  TwinReader reader;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return std::nullopt;
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, TwinReader::on_start, TwinReader::on_end);
  const bool parsed =
      XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!parsed || reader.failed || reader.twin.paths.empty()) return std::nullopt;
  return std::move(reader.twin);
}

std::optional<Twin> read_twin(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxTwinBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return parse_twin(text);
}

int GlyphSet::id(const std::string& path) {
  if (auto hit = ids_.find(path); hit != ids_.end()) return hit->second;
  Glyph glyph;
  glyph.path = path;
  try {
    glyph.bitmap = read_bmp(path);
  } catch (const BmpError&) {
    throw RenderError("Nelze načíst obrázek " + path);
  }
  for (const std::uint32_t p : glyph.bitmap.pixels) {
    glyph.opaque = glyph.opaque && (p >> 24) == 0xff;
    glyph.grey =
        glyph.grey && ((p >> 16) & 0xff) == ((p >> 8) & 0xff) && ((p >> 8) & 0xff) == (p & 0xff);
  }
  const int id = static_cast<int>(glyphs_.size());
  glyphs_.push_back(std::move(glyph));
  twins_.emplace_back();
  ids_.emplace(path, id);
  return id;
}

const Twin* GlyphSet::twin(int id) const {
  auto& slot = twins_.at(static_cast<std::size_t>(id));
  if (!slot) slot.emplace(read_twin(twin_path(glyphs_[static_cast<std::size_t>(id)].path)));
  return *slot ? &**slot : nullptr;
}

void GlyphSet::clear() {
  glyphs_.clear();
  twins_.clear();
  ids_.clear();
}

}  // namespace ruvy
