#include "ui/print_pages.h"

#include <QPageLayout>
#include <QPrinter>

#include "ui/export.h"
#include "ui/page_canvas.h"

namespace ruvy {

int print_pages(QPrinter& printer, const Score& score, PageSetup setup,
                const std::string& app_dir) {
  printer.setFullPage(true);
  const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter);
  setup.paper_width_mm = paper.width();
  setup.paper_height_mm = paper.height();
  printer.setDocName(QString::fromStdString(setup.title));
  PageCanvas canvas(printer);
  const int pages = draw_pages(canvas, score, setup, app_dir);
  if (!canvas.finish()) throw ExportError("Tisk se nepodařil");
  return pages;
}

}  // namespace ruvy
