#include "app/image_exporters.h"

#include <new>

#include "cairo/strip_image.h"
#include "png/grey_png.h"
#include "render/layout.h"
#include "svg/svg_canvas.h"

namespace ruvy::app {

void prepare_png_export(const cli::ExportJob& job, const std::string& path) {
  check_png_width(drawn_width(job.score), path, job.settings.png_scale);
}

void write_png_export(const cli::ExportJob& job, ByteSink& out) {
  const int scale = job.settings.png_scale;
  // A picture too wide to write is refused from a pass that keeps nothing, before the drawing.
  check_png_width(drawn_width(job.score), out.path(), scale);
  GreyPicture picture;
  try {
    picture = strip_picture(job.score, job.app_dir.string(), scale);
  } catch (const std::bad_alloc&) {
    throw ExportError(cannot_save_image(out.path()) + ": na obrázek není dost paměti.");
  }
  write_grey_png(picture.image(), kScreenDotsPerMeter * scale, out);
}

void write_svg_export(const cli::ExportJob& job, ByteSink& out) {
  write_svg(job.score, job.app_dir.string(), out);
}

}  // namespace ruvy::app
