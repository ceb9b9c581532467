#include "render/canvas.h"

namespace ruvy {

void Canvas::text(const std::string&, double, double, double, TextAlign) {
  throw RenderError("Toto plátno neumí psát text");
}

void Canvas::begin_page(double, double) {
  throw RenderError("Toto plátno nemá stránky; stránky lze uložit do PDF nebo vytisknout");
}

}  // namespace ruvy
