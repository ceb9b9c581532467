/*
 * Lays the score out on the chosen paper to count its pages, limits the requested range to them,
 * then either saves a PDF or submits a print job.
 */
#include "ui/print_pages.h"

#include <algorithm>

#include "pdf/pdf_export.h"
#include "render/pieces.h"
#include "score/save_file.h"

namespace ruvy {

int print_pages(const PrintChoice& choice, const Score& score, PageSetup setup,
                const std::string& app_dir, PrintQueue& queue) {
  setup.paper_width_mm = choice.paper_width_mm;
  setup.paper_height_mm = choice.paper_height_mm;
  const int count =
      static_cast<int>(lay_out_pages(cut_into_bars(score), song_setup(score, setup)).pages.size());
  const int first = std::max(1, choice.first_page);
  // With 5 pages, 0 to 0 becomes 1 to 5 and 4 to 9 becomes 4 to 5; 7 to 9 leaves first above last
  // and throws.
  const int last = choice.last_page > 0 ? std::min(choice.last_page, count) : count;
  if (first > last) throw PrintError(kNoSuchPages);
  if (!choice.file.empty()) {
    setup.first_page = first;
    setup.last_page = last;
    save_file(choice.file, [&](ByteSink& out) { write_pdf(score, setup, app_dir, out); });
    return last - first + 1;
  }
  PrintJob job;
  job.printer = choice.printer;
  job.title = setup.title;
  job.copies = choice.copies;
  // The range stays unset when it covers the whole score.
  if (first > 1 || last < count)
    job.page_ranges = std::to_string(first) + "-" + std::to_string(last);
  queue.submit(job, pdf_document(score, setup, app_dir));
  return last - first + 1;
}

}  // namespace ruvy
