#pragma once

#include <string>

#include "render/pages.h"
#include "score/model.h"
#include "score/save_file.h"

namespace ruvy {

// The score in pages as a PDF document (pdf/pdf_canvas.h): vector throughout, glyphs from their
// twins, text as outlines. Throws RenderError when the score cannot be drawn.
std::string pdf_document(const Score& score, const PageSetup& setup, const std::string& app_dir);

// The same, into `out` (see save_file).
void write_pdf(const Score& score, const PageSetup& setup, const std::string& app_dir,
               ByteSink& out);

}  // namespace ruvy
