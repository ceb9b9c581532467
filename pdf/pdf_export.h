#pragma once

#include <string>

#include "render/pages.h"
#include "score/model.h"
#include "score/save_file.h"

namespace ruvy {

// The score in pages as a PDF document drawn by cairo (cairo/cairo_canvas.h): vector
// throughout, each glyph's twin one form placed by reference, the title and page numbers text
// in an embedded subset of the serif face with its Unicode mapping, so readers find and copy
// them. The document's title is the setup's. Throws RenderError when the score cannot be drawn.
std::string pdf_document(const Score& score, const PageSetup& setup, const std::string& app_dir);

// The same, streamed into `out` as cairo writes it (see save_file); the sink's own errors pass
// through.
void write_pdf(const Score& score, const PageSetup& setup, const std::string& app_dir,
               ByteSink& out);

}  // namespace ruvy
