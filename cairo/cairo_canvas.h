#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cairo/cff_font.h"
#include "render/canvas.h"
#include "render/glyph_set.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace ruvy {

class SerifText;

// Where the canvas's pixels (15 twips each, render/pixels.h) land on an image: the image's left
// edge shows canvas twip `origin_x` (taken to whole canvas pixels, so bitmaps stay on the
// grid), and each canvas pixel is `scale` device pixels (the device-pixel ratio; 1 for PNG at
// the screen's scale and an ordinary screen). The image's top is the canvas's top.
struct View {
  double origin_x = 0;
  double scale = 1;
};

// An ink other than black for the items whose middle lies in [from, to) twips, the staff lines
// excepted: the window marks the selected and the sounding element this way, by its pieces.
// Glyph bitmaps are tinted (their black becomes the colour, their white stays).
struct Highlight {
  double from = 0, to = 0;
  std::uint32_t rgb = 0;  // 0xRRGGBB
  friend bool operator==(const Highlight&, const Highlight&) = default;
};

// The canvas over cairo: every picture the program makes of a score is drawn here, the window's
// strip and PNG on an image, pages on a PDF surface (cairo/cairo_pdf.h).
//
// On an image, each call is painted as it comes, later over earlier, at the view: axis-parallel
// lines fill whole device pixels (crisp at every scale), glyphs are their bitmaps pixel for pixel
// at scale 1 and their vector twins at any other, discs and ties antialiased by cairo at their
// exact places. Items wholly outside the image are skipped cheaply, so a view of a long score
// may be drawn by a whole pass. clear() paints the image white.
//
// On pages, the drawing's twips are scaled onto the paper at each begin_page; glyphs are their
// twins and dots glyphs of one compact font of the pass (cairo/cff_font.h: a PDF holds each
// glyph once and shows a system's glyphs as one run of text), upright lines rectangles each
// filled on its own (readers snap them to whole pixels), stems, beams and crescent ties vector
// paths, text through Pango in Noto Serif, embedded as a subset with its Unicode mapping.
class CairoCanvas : public Canvas {
 public:
  // On an image surface the caller owns (CAIRO_FORMAT_ARGB32 or RGB24).
  explicit CairoCanvas(cairo_surface_t* image, View view = {});
  // On the caller's pixels: 32 bits each, premultiplied ARGB in native byte order (Qt's
  // Format_ARGB32_Premultiplied, cairo's ARGB32), rows `stride` bytes apart.
  CairoCanvas(std::uint32_t* pixels, int width, int height, int stride, View view = {});
  // Pages on a vector surface the caller owns (a cairo PDF surface), each scaled onto paper
  // `paper_width_pt` x `paper_height_pt` PostScript points.
  static std::unique_ptr<CairoCanvas> pages(cairo_surface_t* surface, double paper_width_pt,
                                            double paper_height_pt);
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;
  ~CairoCanvas() override;

  void begin_pass() override;
  int picture_id(const std::string& path) override;
  void paint_picture_by_id(int id, double x, double y) override;
  void paint_picture(const std::string& path, double x, double y) override;
  void line(double x1, double y1, double x2, double y2) override;
  void disc(double x, double y, double radius) override;
  void polygon(std::span<const Point> points) override;
  void arc(double x, double y, double radius, double start, double end) override;
  void text(const std::string& utf8, double x, double y, double size, TextAlign align) override;
  // Throws RenderError on an image: the strip has no pages.
  void begin_page(double width, double height) override;
  void clear() override;
  double width() const override { return width_; }
  void set_width(double twips) override { width_ = twips; }

  // On an image: what follows is drawn at this view (a window scrolled or moved to another
  // screen keeps its canvas and the glyphs it has read).
  void set_view(View view);
  // While held, a new pass keeps the glyphs read and drawn so far: one picture drawn in strips
  // is one pass over its glyph files, however many strips it takes.
  void hold_glyphs(bool hold) { holds_glyphs_ = hold; }
  // Items drawn in another ink (see Highlight); none by default.
  void set_highlights(std::vector<Highlight> highlights);
  const std::vector<Highlight>& highlights() const { return highlights_; }
  // Whether anything not grey may have been drawn: a highlight's ink, or a bitmap in colour.
  // Everything else is black on white, antialiased in grey.
  bool may_be_coloured() const { return !highlights_.empty() || coloured_bitmap_; }
  // The glyphs of the current pass.
  const GlyphSet& glyphs() const { return glyphs_; }
  // Ends the last page (on pages) and flushes the surface; the caller finishes the surface.
  void finish();
  // Pages begun so far.
  int page_count() const { return page_count_; }

 private:
  enum class Mode { image, pages };
  CairoCanvas(cairo_surface_t* surface, Mode mode, View view);

  // The ink of an item whose box in canvas pixels spans [left, right).
  std::uint32_t ink(double left, double right) const;
  // The device x of canvas paint coordinate px, and whether [left, right) in canvas pixels
  // can reach the image.
  double device_x(double px) const { return (px - origin_px_) * scale_; }
  bool misses(double left, double right) const;
  cairo_surface_t* bitmap_surface(int id, std::uint32_t rgb);
  cairo_surface_t* twin_mask(int id, int width, int height);
  void paint_image_glyph(int id, double x, double y);
  void paint_page_glyph(int id, double x, double y);
  // What a glyph of the page font draws: a twin (its glyph id) at its bitmap's size `a` x `b`,
  // a disc of radius `a` or a rectangle `a` x `b` (canvas pixels), moved down by `offset`
  // sixteenths of a twip from the glyph's origin.
  struct GlyphKey {
    static constexpr int kDisc = -1, kRectangle = -2;
    int kind = 0;
    double a = 0, b = 0;
    double offset = 0;
    friend auto operator<=>(const GlyphKey&, const GlyphKey&) = default;
  };
  // The index in the page font of the glyph, its outline made on first use.
  unsigned long font_glyph(const GlyphKey& key);
  // The page font of every glyph made so far.
  void make_page_font();
  // Draws the page's ties held back so far.
  void draw_page_ties();
  // Draws what the page holds back so far: its lines as fills, its glyphs in one call.
  void flush_page();

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  Mode mode_;
  double scale_ = 1;
  double origin_px_ = 0;
  int device_width_ = 0, device_height_ = 0;
  bool copies_pixels_ = false;    // 32-bit pixels: opaque bitmaps are copied in, row by row
  bool coloured_bitmap_ = false;  // a bitmap with colour in it has been drawn
  double width_;
  double paper_width_ = 0, paper_height_ = 0;
  int page_count_ = 0;
  bool page_open_ = false;
  bool holds_glyphs_ = false;
  std::vector<Highlight> highlights_;

  GlyphSet glyphs_;
  struct SurfaceFree {
    void operator()(cairo_surface_t* s) const;
  };
  using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
  // Per glyph and pass: its bitmap in each ink, its twin as a mask of each device size.
  std::map<std::pair<int, std::uint32_t>, Surface> bitmaps_;
  std::map<std::tuple<int, int, int>, Surface> masks_;
  // On pages: the pass's glyph font (cairo/cff_font.h), remade when a page needs glyphs it
  // lacks, and the lines, fills and glyphs of the page not drawn yet. Every ink on a page is
  // black, so they may be drawn after the text and ties that came between them: the page looks
  // the same, and a few long calls cost cairo far less than many.
  struct FontFree {
    void operator()(cairo_font_face_t* f) const;
  };
  std::unique_ptr<cairo_font_face_t, FontFree> page_font_;
  std::size_t font_glyphs_ = 0;  // glyphs the page font holds
  std::map<GlyphKey, unsigned long> font_index_;
  std::vector<FontOutline> font_outlines_;  // glyph i of the font is font_outlines_[i - 1]
  struct PageGlyph {
    GlyphKey key;  // its offset not set yet
    double x, y;
  };
  std::vector<PageGlyph> page_glyphs_;
  std::vector<std::array<double, 8>> page_lines_;  // each line's outline, four corners
  std::vector<std::array<double, 8>> page_fills_;  // stems, beams, slanted lines
  struct PageTie {
    double x, y, radius, start, sweep;
  };
  std::vector<PageTie> page_ties_;
  std::unique_ptr<SerifText> text_;  // made on the first text
};

}  // namespace ruvy
