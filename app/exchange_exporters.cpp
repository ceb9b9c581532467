#include "app/exchange_exporters.h"

#include <filesystem>
#include <string>

#include "exchange/lilypond_writer.h"
#include "exchange/musicxml_writer.h"
#include "exchange/mxl.h"

namespace ruvy::app {

namespace {

// The score's file name without its extension titles the piece; standard input has no name.
std::string title(const cli::ExportJob& job) {
  if (!job.options.score || *job.options.score == "-") return {};
  return std::filesystem::path(*job.options.score).stem().string();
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
