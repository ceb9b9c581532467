#pragma once

#include <string>

#include "render/pages.h"
#include "score/model.h"

class QPrinter;

namespace ruvy {

// The pages of the PDF export on a printer the caller has set up (a print dialog's choice),
// through Qt (ui/page_canvas.h), laid out for its paper and orientation; the staff size and
// title come from `setup`; only the pages of the printer's page range, when it has one. Returns
// the number of pages printed. Throws RenderError or ExportError.
int print_pages(QPrinter& printer, const Score& score, PageSetup setup, const std::string& app_dir);

}  // namespace ruvy
