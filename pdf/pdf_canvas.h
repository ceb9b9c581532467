#pragma once

#include <map>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace ruvy {

// Pages written straight into a PDF file: each glyph's vector twin becomes one form object,
// drawn by reference wherever the glyph stands, so a page of notes is a few bytes per note and
// needs no compression, no font database and no Qt application. Lines, dots and ties are
// paths; text is the outline of the serif face (pdf/outline_font.h). A glyph without a usable
// twin is its bitmap, as an image. The bitmap is read in any case: it is the image the program
// requires and gives the glyph its size.
//
// Each begin_page scales the drawing's page onto the paper given here, in PostScript points.
class PdfCanvas : public Canvas {
 public:
  PdfCanvas(double paper_width_pt, double paper_height_pt, std::string title);

  void begin_pass() override;
  void paint_picture(const std::string& path, double x, double y) override;
  void line(double x1, double y1, double x2, double y2) override;
  void disc(double x, double y, double radius) override;
  void arc(double x, double y, double radius, double start, double end) override;
  void text(const std::string& utf8, double x, double y, double size, TextAlign align) override;
  void begin_page(double width, double height) override;
  void clear() override {}
  double width() const override { return width_; }
  void set_width(double twips) override { width_ = twips; }

  // The whole document. Throws RenderError when no page was begun.
  std::string finish() const;
  // How many glyphs were drawn from bitmaps because they had no usable twin.
  int bitmaps_drawn() const { return bitmaps_drawn_; }

 private:
  struct Glyph {
    std::string name;           // its resource name: "G3" (a twin) or "I3" (a bitmap)
    int width = 0, height = 0;  // the bitmap's pixels
    int pass = -1;
  };
  const Glyph& glyph(const std::string& path);
  std::string& content();

  double paper_width_ = 0, paper_height_ = 0;
  std::string title_;
  std::map<std::string, Glyph> glyphs_;
  std::vector<std::string> objects_;  // form and image objects, numbered in finish()
  std::vector<std::string> pages_;    // the content stream of each page
  int pass_ = 0;
  int bitmaps_drawn_ = 0;
  double width_ = 0;
};

}  // namespace ruvy
