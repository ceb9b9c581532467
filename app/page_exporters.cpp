#include "app/page_exporters.h"

#include "pdf/pdf_export.h"

namespace ruvy::app {

void write_pdf_export(const cli::ExportJob& job, ByteSink& out) {
  write_pdf(job.score, cli::page_setup(job.options), job.app_dir.string(), out);
}

}  // namespace ruvy::app
