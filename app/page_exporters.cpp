#include "app/page_exporters.h"

#include "pdf/pdf_export.h"

namespace ruvy::app {

void write_pdf_export(const cli::ExportJob& job, ByteSink& out) {
  write_pdf(job.score, job.settings.pages, job.app_dir.string(), out);
}

}  // namespace ruvy::app
