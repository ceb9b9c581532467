#pragma once

#include <QByteArray>
#include <string>

#include "render/pages.h"
#include "score/model.h"
#include "score/save_file.h"

class QPrinter;

namespace ruvy {

// The score in pages as a PDF document: vector throughout, glyphs from their twins. Throws
// RenderError when the score cannot be drawn and ExportError when the PDF cannot be made.
QByteArray render_pdf(const Score& score, const PageSetup& setup, const std::string& app_dir);

// The same, streamed into `out` (see save_file); SaveError when its bytes cannot be written.
void write_pdf(const Score& score, const PageSetup& setup, const std::string& app_dir,
               ByteSink& out);

// The same pages on a printer the caller has set up (a print dialog's choice), laid out for its
// paper and orientation; the staff size and title come from `setup`. Returns the number of
// pages. Throws RenderError or ExportError.
int print_pages(QPrinter& printer, const Score& score, PageSetup setup, const std::string& app_dir);

}  // namespace ruvy
