#pragma once

#include <stdexcept>
#include <string>

namespace ruvy {

// A drawing error; what() is the text to show the user.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The drawing surface. Coordinates are twips (1/1440 inch), origin top-left, y downward.
// Backends: recording (tests), Qt raster (the window, PNG), SVG.
class Canvas {
 public:
  virtual ~Canvas() = default;

  // Called at the start of every drawing pass: images loaded in an earlier pass are read afresh.
  virtual void begin_pass() {}
  // Paints the image file at its own pixel size with its top-left corner at (x, y).
  // Throws RenderError("Nelze načíst obrázek " + path) when the file is missing or unreadable.
  virtual void paint_picture(const std::string& path, double x, double y) = 0;
  // A line in the foreground colour.
  virtual void line(double x1, double y1, double x2, double y2) = 0;
  // A disc filled solid black.
  virtual void disc(double x, double y, double radius) = 0;
  // An arc from `start` to `end` radians, counter-clockwise on screen, 0 pointing right.
  virtual void arc(double x, double y, double radius, double start, double end) = 0;
  // Erases everything drawn.
  virtual void clear() = 0;
  virtual double width() const = 0;
  virtual void set_width(double twips) = 0;
};

}  // namespace ruvy
