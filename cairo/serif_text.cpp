#include "cairo/serif_text.h"

#include <unistd.h>

#include <cmath>

// Last: the cairo, Pango and fontconfig calls below go through the loader.
#include "cairo/on_demand.h"

namespace ruvy {

namespace {

bool owns_fontconfig = false;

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

SerifText::SerifText() {
  PangoFontMap* fonts = serif_font_map();
  if (!fonts) throw RenderError("Písmo pro text stránek nelze najít (balík fonts-noto-core)");
  context_ = pango_font_map_create_context(fonts);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context_, FALSE);
  layout_ = pango_layout_new(context_);
}

SerifText::~SerifText() {
  if (layout_) g_object_unref(layout_);
  if (context_) g_object_unref(context_);
}

void SerifText::set(cairo_t* cr, const std::string& utf8, double size) {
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
  set(cr, utf8, size);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

void SerifText::show(cairo_t* cr, const std::string& utf8, double x, double y, double size,
                     TextAlign align) {
  if (utf8.empty() || !(size > 0) || !std::isfinite(size)) return;
  const double advance = width(cr, utf8, size);
  double left = x;
  if (align == TextAlign::centre) left -= advance / 2;
  if (align == TextAlign::right) left -= advance;
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
  cairo_move_to(cr, left, y - baseline);
  pango_cairo_show_layout(cr, layout_);
}

}  // namespace ruvy
