#pragma once

#include <string>

#include "print/print_queue.h"
#include "render/pages.h"
#include "score/model.h"
#include "ui/dialogs.h"

namespace ruvy {

inline constexpr const char* kNoSuchPages = "Vybrané stránky partitura nemá";

// Prints the pages of the PDF export as the print dialog chose: laid out for the chosen paper as
// it lies, the staff size and title from `setup`. To a printer the very PDF the export writes
// goes to `queue`, the copies and the page range its job options; "print to file" writes the
// PDF of the chosen pages to that file. Returns the number of pages chosen. Throws RenderError,
// PrintError, SaveError, or PrintError(kNoSuchPages) when the range holds no page.
int print_pages(const PrintChoice& choice, const Score& score, PageSetup setup,
                const std::string& app_dir, PrintQueue& queue);

}  // namespace ruvy
