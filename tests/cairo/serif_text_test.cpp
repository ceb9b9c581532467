// Latin lines are shaped by HarfBuzz and drawn through FreeType without Pango: the same glyphs,
// the same places and the same pixels as Pango gives them, from a Pango font map of the one file.
#include "cairo/serif_text.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/cairo/image.h"

namespace ruvy {
namespace {

using testing::Image;

// Pango as the text used to be set: a font map knowing only the serif file, unhinted metrics.
class PangoReference {
 public:
  PangoReference() {
    FcConfig* config = FcConfigCreate();
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(serif_font_file().c_str()));
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
    FcConfigDestroy(config);
    context_ = pango_font_map_create_context(map_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    layout_ = pango_layout_new(context_);
  }
  ~PangoReference() {
    g_object_unref(layout_);
    g_object_unref(context_);
    g_object_unref(map_);
  }

  PangoLayout* layout(const std::string& text, double size) {
    PangoFontDescription* desc = pango_font_description_from_string("Noto Serif");
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout_, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    return layout_;
  }
  PangoContext* context() const { return context_; }

 private:
  PangoFontMap* map_ = nullptr;
  PangoContext* context_ = nullptr;
  PangoLayout* layout_ = nullptr;
};

const char* const kLines[] = {
    "Pec nám spad-la,",
    "Žluťoučký kůň úpěl ďábelské ódy",
    "AVATAR Tě Wá ffi fl",
    "Píseň o dvou stech notách",
    "C#mi7/Gis",
    "12 – 345…",
    "ví?",
    "Ærø ŒŸ ǅ",
};

TEST(SerifText, LatinLinesAreShapedAsPangoShapesThem) {
  if (serif_font_file().empty()) GTEST_SKIP() << "no serif face";
  PangoReference pango;
  for (const double size : {16.0, 13.7, 240.0}) {
    for (const char* text : kLines) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(size));
      const serif_detail::Shaped* ours = serif_detail::shape_simple(text, size);
      ASSERT_NE(ours, nullptr) << "simple text";
      PangoLayout* layout = pango.layout(text, size);
      ASSERT_EQ(pango_layout_get_line_count(layout), 1);
      PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
      ASSERT_NE(line->runs, nullptr);
      ASSERT_EQ(line->runs->next, nullptr) << "one run";
      const auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
      std::vector<cairo_glyph_t> theirs;
      double x = 0;
      for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& g = run->glyphs->glyphs[i];
        if (g.glyph != PANGO_GLYPH_EMPTY)
          theirs.push_back({g.glyph, x + static_cast<double>(g.geometry.x_offset) / PANGO_SCALE,
                            static_cast<double>(g.geometry.y_offset) / PANGO_SCALE});
        x += static_cast<double>(g.geometry.width) / PANGO_SCALE;
      }
      ASSERT_EQ(ours->cairo_glyphs.size(), theirs.size());
      for (std::size_t i = 0; i < theirs.size(); ++i) {
        EXPECT_EQ(ours->cairo_glyphs[i].index, theirs[i].index) << "glyph " << i;
        EXPECT_DOUBLE_EQ(ours->cairo_glyphs[i].x, theirs[i].x) << "glyph " << i;
        EXPECT_DOUBLE_EQ(ours->cairo_glyphs[i].y, theirs[i].y) << "glyph " << i;
      }
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      EXPECT_DOUBLE_EQ(ours->width, static_cast<double>(logical.width) / PANGO_SCALE);
    }
  }
}

// Drawn at a place between pixels, at 1× and 2×: the pixels are those of Pango's layout.
TEST(SerifText, LatinLinesDrawThePixelsPangoDraws) {
  if (serif_font_file().empty()) GTEST_SKIP() << "no serif face";
  PangoReference pango;
  SerifText text;
  for (const double scale : {1.0, 2.0}) {
    for (const char* line : kLines) {
      SCOPED_TRACE(std::string(line) + " at " + std::to_string(scale) + "x");
      const double size = 16, x = 20.37, y = 30.6;
      Image ours(static_cast<int>(400 * scale), static_cast<int>(50 * scale));
      Image theirs(ours.width(), ours.height());
      for (Image* image : {&ours, &theirs}) {
        cairo_t* cr = cairo_create(image->surface());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, scale, scale);
        cairo_set_source_rgb(cr, 0, 0, 0);
        if (image == &ours) {
          text.show(cr, line, x, y, size, TextAlign::left);
        } else {
          pango_cairo_update_context(cr, pango.context());
          PangoLayout* layout = pango.layout(line, size);
          pango_layout_context_changed(layout);
          const double baseline = pango_layout_get_baseline(layout) / double{PANGO_SCALE};
          cairo_move_to(cr, x, y - baseline);
          pango_cairo_show_layout(cr, layout);
        }
        cairo_destroy(cr);
      }
      int differing = 0, ink = 0;
      for (int py = 0; py < ours.height(); ++py)
        for (int px = 0; px < ours.width(); ++px) {
          differing += ours.pixel(px, py) != theirs.pixel(px, py);
          ink += theirs.grey(px, py) < 128;
        }
      EXPECT_GT(ink, 20) << "Pango drew the line";
      EXPECT_EQ(differing, 0);
    }
  }
}

// Other scripts and characters the face lacks are not simple lines: they take Pango's layout.
TEST(SerifText, OtherScriptsAreLeftToALayout) {
  if (serif_font_file().empty()) GTEST_SKIP() << "no serif face";
  for (const char* text : {"Ωδή στη χαρά", "Привет", "中文", "a\tb", ""})
    EXPECT_EQ(serif_detail::shape_simple(text, 16), nullptr) << text;
}

}  // namespace
}  // namespace ruvy
