#include "app/exchange_exporters.h"

#include <filesystem>
#include <string>

#include "exchange/lilypond_writer.h"
#include "exchange/musicxml_writer.h"

namespace ruvy::app {

namespace {

// The score's file name without its extension titles the piece; standard input has no name.
std::string title(const cli::ExportJob& job) {
  if (!job.options.score || *job.options.score == "-") return {};
  return std::filesystem::path(*job.options.score).stem().string();
}

}  // namespace

void write_musicxml_export(const cli::ExportJob& job, ByteSink& out) {
  out.write(exchange::to_musicxml(job.score, title(job)));
}

void write_lilypond_export(const cli::ExportJob& job, ByteSink& out) {
  out.write(exchange::to_lilypond(job.score, title(job)));
}

}  // namespace ruvy::app
