/*
 * Draws the score through a PageCanvas into a QPdfWriter backed by a memory buffer, then passes
 * the finished bytes on in one piece. A failure while drawing therefore throws before the caller's
 * sink receives a byte.
 */
#include "ui/pdf_export.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "ui/export.h"
#include "ui/page_canvas.h"

namespace ruvy {

namespace {

QPageSize page_size(const PageSetup& setup) {
  // A standard size is written as such (A4, Letter): Qt matches the measures to its name.
  return QPageSize(QSizeF(setup.paper_width_mm, setup.paper_height_mm), QPageSize::Millimeter,
                   QString(), QPageSize::FuzzyMatch);
}

}  // namespace

QByteArray render_pdf(const Score& score, const PageSetup& setup, const std::string& app_dir) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner scope ends the canvas before the writer, and both before `bytes` is returned: a
    // painter must not outlive its device.
    QPdfWriter writer(&buffer);
    writer.setPageLayout(
        QPageLayout(page_size(setup), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(1440);
    writer.setCreator(QStringLiteral("Ruvy"));
    writer.setTitle(QString::fromStdString(setup.title));
    PageCanvas canvas(writer);
    draw_pages(canvas, score, setup, app_dir);
    // Finished explicitly, because a destructor could not report a failed device.
    if (!canvas.finish()) throw ExportError("PDF nelze vytvořit");
  }
  return bytes;
}

void write_pdf(const Score& score, const PageSetup& setup, const std::string& app_dir,
               ByteSink& out) {
  const QByteArray pdf = render_pdf(score, setup, app_dir);
  out.write(std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

}  // namespace ruvy
