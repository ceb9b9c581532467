#include "app/exchange_exporters.h"

#include <string>

#include "exchange/lilypond_writer.h"
#include "exchange/musicxml_writer.h"
#include "exchange/mxl.h"
#include "render/pages.h"

namespace ruvy::app {

namespace {

// The score's file name titles the piece, as it titles the pages.
std::string title(const cli::ExportJob& job) {
  return title_for_path(job.options.score.value_or(""));
}

}  // namespace

void write_musicxml_export(const cli::ExportJob& job, ByteSink& out) {
  exchange::write_musicxml(job.score, title(job), [&](std::string_view text) { out.write(text); });
}

void write_lilypond_export(const cli::ExportJob& job, ByteSink& out) {
  exchange::write_lilypond(job.score, title(job), [&](std::string_view text) { out.write(text); });
}

void write_mxl_export(const cli::ExportJob& job, ByteSink& out) {
  out.write(exchange::to_mxl(job.score, title(job)));
}

}  // namespace ruvy::app
