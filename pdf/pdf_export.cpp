#include "pdf/pdf_export.h"

#include "pdf/pdf_canvas.h"

namespace ruvy {

std::string pdf_document(const Score& score, const PageSetup& setup, const std::string& app_dir) {
  constexpr double kPointsPerMm = 72 / kMmPerInch;
  PdfCanvas canvas(setup.paper_width_mm * kPointsPerMm, setup.paper_height_mm * kPointsPerMm,
                   setup.title);
  draw_pages(canvas, score, setup, app_dir);
  return canvas.finish();
}

void write_pdf(const Score& score, const PageSetup& setup, const std::string& app_dir,
               ByteSink& out) {
  out.write(pdf_document(score, setup, app_dir));
}

}  // namespace ruvy
