#pragma once

#include <functional>
#include <string>

#include "score/model.h"
#include "score/save_file.h"

namespace ruvy {

// A format the window's "Exportovat…" offers. The program gives the window the command line's
// table of exporters, so both write the same formats in the same way.
struct ExportFormat {
  std::string filter;     // in the save dialog: "Stránky PDF (*.pdf)"
  std::string extension;  // added to a name chosen without one: ".pdf"
  // Writes the score, read from `score_path`, into `out` (the one save path); throws with the
  // Czech message to show.
  std::function<void(const Score& score, const std::string& score_path, ByteSink& out)> write;
};

}  // namespace ruvy
