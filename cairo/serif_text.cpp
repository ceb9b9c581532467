#include "cairo/serif_text.h"

#include <unistd.h>
#include <clocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// Last: the cairo, Pango and fontconfig calls below go through the loader.
#include "cairo/on_demand.h"

namespace ruvy {

using serif_detail::Shaped;

namespace {

bool owns_fontconfig = false;

constexpr const char* kNoSerifFace = "Písmo pro text stránek nelze najít (balík fonts-noto-core)";

struct Face {
  const char* file;
  const char* family;
};
constexpr Face kFaces[] = {
    {"/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", "Noto Serif"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif"},
};

const Face* serif_face() {
  static const Face* face = []() -> const Face* {
    for (const Face& f : kFaces)
      if (access(f.file, R_OK) == 0) return &f;
    return nullptr;
  }();
  return face;
}

// One font map for the process, holding only the serif file.
PangoFontMap* serif_font_map() {
  static PangoFontMap* map = []() -> PangoFontMap* {
    const Face* face = serif_face();
    if (!face) return nullptr;
    FcConfig* config = FcConfigCreate();
    if (!config) return nullptr;
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(face->file))) {
      FcConfigDestroy(config);
      return nullptr;
    }
    // Pango loads fontconfig's default configuration (in a thread of its own) unless there is
    // one already: where nothing else in the process uses fontconfig, this one is it.
    if (owns_fontconfig) FcConfigSetCurrent(config);
    PangoFontMap* fonts = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fonts) {
      FcConfigDestroy(config);
      return nullptr;
    }
    pango_fc_font_map_set_config(reinterpret_cast<PangoFcFontMap*>(fonts), config);
    FcConfigDestroy(config);  // the map keeps its own reference
    return fonts;
  }();
  return map;
}

}  // namespace

void own_fontconfig() { owns_fontconfig = true; }

const std::string& serif_font_file() {
  static const std::string file = serif_face() ? serif_face()->file : "";
  return file;
}

namespace {

// Text of Latin letters, digits and punctuation (Czech and its neighbours, the chord names, the
// numbers): one run of one script in the one face, which needs no itemizing, so it is shaped
// straight into glyphs. Anything else goes through a whole layout.
bool simple_text(const std::string& utf8, bool& letters) {
  letters = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t code = 0;
    int more = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xe0) == 0xc0) {
      code = c & 0x1f;
      more = 1;
    } else if ((c & 0xf0) == 0xe0) {
      code = c & 0x0f;
      more = 2;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(more) >= utf8.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(utf8[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      code = code << 6 | (d & 0x3f);
    }
    i += static_cast<std::size_t>(more) + 1;
    if (code < 0x20 || code == 0x7f) return false;
    const bool latin = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
                       (code >= 0xc0 && code < 0x250 && code != 0xd7 && code != 0xf7);
    letters = letters || latin;
    if (code < 0x250 || (code >= 0x2000 && code < 0x2070)) continue;
    return false;
  }
  return true;
}

// The face for lines of simple text, without Pango and fontconfig: HarfBuzz shapes them from
// the font file's own tables, as Pango itself would (the same scale, script, language and
// buffer), and cairo draws the glyphs from the same file through FreeType, unhinted as Pango's
// font is. Loading Pango, with GLib's object system and its dozen libraries, and setting up a
// fontconfig configuration cost more than all the text of a song's strip.
struct DirectFace {
  hb_face_t* hb = nullptr;
  cairo_font_face_t* cairo = nullptr;
};

const DirectFace* direct_face() {
  static const DirectFace* face = []() -> const DirectFace* {
    const Face* file = serif_face();
    if (!file) return nullptr;
    // The file mapped once, for both: FreeType reads the face from HarfBuzz's blob.
    hb_blob_t* blob = hb_blob_create_from_file(file->file);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    if (length == 0 || FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data),
                           static_cast<FT_Long>(length), 0, &ft) != 0) {
      if (library) FT_Done_FreeType(library);
      hb_blob_destroy(blob);
      return nullptr;
    }
    auto* out = new DirectFace;  // kept to the end, with the blob, the library and the face
    out->hb = hb_face_create(blob, 0);
    out->cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
    if (cairo_font_face_status(out->cairo) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(out->cairo);
      hb_face_destroy(out->hb);
      delete out;
      FT_Done_Face(ft);
      FT_Done_FreeType(library);
      hb_blob_destroy(blob);
      return nullptr;
    }
    return out;
  }();
  return face;
}

// The language Pango would shape in: the locale's, as it reads it, cut at its encoding.
hb_language_t shaping_language() {
  static const hb_language_t language = [] {
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    std::string tag;
    for (const char* c = locale ? locale : "C"; *c; ++c) {
      const bool kept = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                        (*c >= '0' && *c <= '9') || *c == '-' || *c == '_';
      if (!kept) break;
      tag += *c;
    }
    return hb_language_from_string(tag.c_str(), static_cast<int>(tag.size()));
  }();
  return language;
}

// A size of the face: HarfBuzz's font at Pango's scale (the size in 1/1024 units, cut as Pango
// cuts it) and cairo's font at the same size, unhinted.
struct SizedFont {
  hb_font_t* hb = nullptr;
  cairo_scaled_font_t* cairo = nullptr;
};

SizedFont make_sized_font(const DirectFace& face, double size) {
  constexpr int kUnits = 1024;  // Pango's units per pixel
  const int scale = static_cast<int>(size * kUnits);
  SizedFont out;
  out.hb = hb_font_create(face.hb);
  hb_font_set_scale(out.hb, scale, scale);
  cairo_matrix_t font_matrix, identity;
  cairo_matrix_init_scale(&font_matrix, static_cast<double>(scale) / kUnits,
                          static_cast<double>(scale) / kUnits);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  out.cairo = cairo_scaled_font_create(face.cairo, &font_matrix, &identity, options);
  cairo_font_options_destroy(options);
  if (cairo_scaled_font_status(out.cairo) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(out.cairo);
    hb_font_destroy(out.hb);
    return {};
  }
  return out;
}

// What Pango puts for a default-ignorable character (a soft hyphen, a zero-width space):
// nothing is drawn, the cluster stays.
constexpr hb_codepoint_t kEmptyGlyph = 0x0FFFFFFF;

// `utf8` shaped in `font` into `line`; false when the face lacks one of its characters (Pango
// then draws a box for it in a layout).
bool shape_into(const SizedFont& font, const std::string& utf8, bool letters, Shaped& line) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, letters ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON);
  hb_buffer_set_language(buffer, shaping_language());
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_set_flags(buffer,
                      static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
  hb_buffer_set_invisible_glyph(buffer, kEmptyGlyph);
  const int bytes = static_cast<int>(utf8.size());
  hb_buffer_add_utf8(buffer, utf8.data(), bytes, 0, bytes);
  hb_shape(font.hb, buffer, nullptr, 0);
  unsigned int count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, nullptr);
  // Positions in Pango's units, as its glyph strings keep them.
  constexpr double kUnits = 1024;
  line.cairo_glyphs.clear();
  line.clusters.clear();
  bool known = true;
  double x = 0;
  for (unsigned int i = 0; i < count && known; ++i) {
    if (info[i].codepoint == 0) {
      known = false;
      break;
    }
    const int start = static_cast<int>(info[i].cluster);
    if (i == 0 || info[i].cluster != info[i - 1].cluster) {
      int end = bytes;
      for (unsigned int k = i + 1; k < count; ++k)
        if (info[k].cluster != info[i].cluster) {
          end = static_cast<int>(info[k].cluster);
          break;
        }
      line.clusters.push_back({end - start, 0});
    }
    if (info[i].codepoint != kEmptyGlyph) {
      line.cairo_glyphs.push_back(
          {info[i].codepoint, x + position[i].x_offset / kUnits, -position[i].y_offset / kUnits});
      ++line.clusters.back().num_glyphs;
    }
    x += position[i].x_advance / kUnits;
  }
  hb_buffer_destroy(buffer);
  if (!known) return false;
  line.width = x;
  line.font = font.cairo;
  return true;
}

// The fonts by size and the lines shaped in them, for the whole process: the same syllables,
// numbers and chords come again on every page and in every pass.
struct ShapeCache {
  std::mutex lock;
  std::map<double, SizedFont> fonts;
  // A line the face cannot show whole is kept without a font: it takes a layout.
  std::map<std::pair<std::string, double>, serif_detail::Shaped> lines;
};

ShapeCache& shape_cache() {
  static auto* cache = new ShapeCache;  // kept to the end, like the font map
  return *cache;
}

// A bound, so that a long score's bar numbers, each shaped once, do not make the memory grow
// with its pages.
constexpr std::size_t kMaxShapedLines = 2048;

}  // namespace

namespace serif_detail {

const Shaped* shape_simple(const std::string& utf8, double size) {
  bool letters = false;
  if (utf8.empty() || utf8.size() > 256 || !(size > 0) || !std::isfinite(size) ||
      !simple_text(utf8, letters))
    return nullptr;
  const DirectFace* face = direct_face();
  if (!face) return nullptr;
  // Metrics are not hinted: a line's glyphs and advance are the same at every scale and on
  // every surface, so the size alone is the key.
  ShapeCache& cache = shape_cache();
  const std::lock_guard<std::mutex> hold(cache.lock);
  const auto key = std::make_pair(utf8, size);
  if (const auto found = cache.lines.find(key); found != cache.lines.end())
    return found->second.font ? &found->second : nullptr;
  auto font = cache.fonts.find(size);
  if (font == cache.fonts.end()) {
    const SizedFont made = make_sized_font(*face, size);
    if (!made.cairo) return nullptr;
    font = cache.fonts.emplace(size, made).first;
  }
  // A bound for a long session.
  if (cache.lines.size() >= kMaxShapedLines) cache.lines.clear();
  Shaped& line = cache.lines[key];
  if (!shape_into(font->second, utf8, letters, line)) line = Shaped{};
  return line.font ? &line : nullptr;
}

}  // namespace serif_detail

using serif_detail::shape_simple;

SerifText::SerifText() {
  if (!serif_face()) throw RenderError(kNoSerifFace);
}

SerifText::~SerifText() {
  if (layout_) g_object_unref(layout_);
  if (context_) g_object_unref(context_);
}

void SerifText::set(cairo_t* cr, const std::string& utf8, double size) {
  if (!layout_) {
    // Pango only for what simple shaping does not do: other scripts, a character the face
    // lacks.
    PangoFontMap* fonts = serif_font_map();
    if (!fonts) throw RenderError(kNoSerifFace);
    context_ = pango_font_map_create_context(fonts);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    layout_ = pango_layout_new(context_);
  }
  pango_cairo_update_context(cr, context_);
  pango_layout_context_changed(layout_);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, serif_face()->family);
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  pango_layout_set_font_description(layout_, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
}

double SerifText::width(cairo_t* cr, const std::string& utf8, double size) {
  if (const Shaped* line = shape_simple(utf8, size)) return line->width;
  set(cr, utf8, size);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

void SerifText::show(cairo_t* cr, const std::string& utf8, double x, double y, double size,
                     TextAlign align) {
  if (utf8.empty() || !(size > 0) || !std::isfinite(size)) return;
  const auto left_of = [&](double advance) {
    if (align == TextAlign::centre) return x - advance / 2;
    if (align == TextAlign::right) return x - advance;
    return x;
  };
  if (const Shaped* line = shape_simple(utf8, size)) {
    if (line->cairo_glyphs.empty()) return;  // only ignorable characters
    const double left = left_of(line->width);
    std::vector<cairo_glyph_t> placed = line->cairo_glyphs;
    for (cairo_glyph_t& g : placed) {
      g.x += left;
      g.y += y;
    }
    cairo_set_scaled_font(cr, line->font);
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), placed.data(),
                           static_cast<int>(placed.size()), line->clusters.data(),
                           static_cast<int>(line->clusters.size()), cairo_text_cluster_flags_t{});
    return;
  }
  const double advance = width(cr, utf8, size);
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
  cairo_move_to(cr, left_of(advance), y - baseline);
  pango_cairo_show_layout(cr, layout_);
}

}  // namespace ruvy
