#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "render/canvas.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace ruvy {

namespace serif_detail {
// A line shaped once, as cairo takes it: its glyphs from the left end of the baseline with the
// clusters that map them to the text's bytes, drawn straight, without a renderer per line.
struct Shaped {
  double width = 0;
  cairo_scaled_font_t* font = nullptr;  // the size's, kept by the cache
  std::vector<cairo_glyph_t> cairo_glyphs;
  std::vector<cairo_text_cluster_t> clusters;
};
// A line of Latin letters, digits and punctuation shaped in the face at `size` without Pango,
// from the process's cache; null when it needs a layout (another script, a character the face
// lacks).
const Shaped* shape_simple(const std::string& utf8, double size);
}  // namespace serif_detail

// The serif face's file: Noto Serif (fonts-noto-core), else DejaVu Serif (fonts-dejavu-core);
// empty when neither is installed.
const std::string& serif_font_file();

// For a process in which nothing else uses fontconfig (the command line), called before the first
// text: the serif face's own configuration becomes fontconfig's default, so the system's
// configuration files are never read. The window (Qt uses fontconfig) does not call it.
void own_fontconfig();

// Text in the serif face: Latin lines shaped by HarfBuzz and drawn through FreeType from the
// face's file alone, anything else set by Pango from a font map of its own that knows only that
// file, so no fontconfig scan of the system's fonts is made. Metrics are not hinted, so a line
// has the same width at every scale and on paper.
class SerifText {
 public:
  // Throws RenderError when no serif face is installed.
  SerifText();
  SerifText(const SerifText&) = delete;
  SerifText& operator=(const SerifText&) = delete;
  ~SerifText();

  // `utf8` in one line `size` user units high (the em), its baseline at y, anchored at x, in the
  // current source of `cr`.
  void show(cairo_t* cr, const std::string& utf8, double x, double y, double size, TextAlign align);
  // The advance of the line in user units.
  double width(cairo_t* cr, const std::string& utf8, double size);

 private:
  // The layout of other text, made on first use: simple lines never load Pango.
  void set(cairo_t* cr, const std::string& utf8, double size);
  PangoContext* context_ = nullptr;
  PangoLayout* layout_ = nullptr;
};

}  // namespace ruvy
