#include "ui/print_pages.h"

#include <QPageLayout>
#include <QPrinter>
#include <algorithm>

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
  // The pages chosen in the print dialog, when not all.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
    canvas.set_page_range(printer.fromPage(), std::max(printer.fromPage(), printer.toPage()));
  draw_pages(canvas, score, setup, app_dir);
  if (canvas.pages_printed() == 0) throw ExportError("Vybrané stránky partitura nemá");
  if (!canvas.finish()) throw ExportError("Tisk se nepodařil");
  return canvas.pages_printed();
}

}  // namespace ruvy
