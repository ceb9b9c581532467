// The window's page and export commands: Tisk… and Exportovat….
#include <QFileInfo>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "render/pages.h"
#include "score/reasons.h"
#include "score/save_file.h"
#include "ui/dialogs.h"
#include "ui/file_names.h"
#include "ui/main_window.h"
#include "ui/print_pages.h"

namespace ruvy {

namespace {

// The format whose extension the file name ends in, in any case.
std::optional<std::size_t> format_of_name(const std::vector<ExportFormat>& formats,
                                          const std::string& path) {
  // Only the last path component counts, so a folder called "x.pdf" selects nothing.
  const QString name = QFileInfo(qpath(path)).fileName();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    const QString extension = qpath(formats[i].extension);
    // The name must be longer than the extension: "song.PDF" matches ".pdf", but a bare ".pdf"
    // does not. The first matching format wins.
    if (!extension.isEmpty() && name.size() > extension.size() &&
        name.endsWith(extension, Qt::CaseInsensitive))
      return i;
  }
  return std::nullopt;
}

}  // namespace

void frmMain::export_command() {
  finish_typing();
  if (export_formats_.empty()) {
    dialogs_.message("Žádný formát pro export není k dispozici");
    return;
  }
  // The format used last comes first, preselected; the others keep their order.
  std::vector<std::size_t> order{last_export_ < export_formats_.size() ? last_export_ : 0};
  // `order` maps dialog positions to format indices: with four formats and last_export_ at 2 it
  // holds 2, 0, 1, 3, so filter 1 means format 0.
  for (std::size_t i = 0; i < export_formats_.size(); ++i) {
    if (i != order.front()) order.push_back(i);
  }
  FileRequest request;
  for (std::size_t i : order) request.filters.push_back(export_formats_[i].filter);
  const ExportFormat& first = export_formats_[order.front()];
  request.suffix = first.extension.substr(first.extension.starts_with('.') ? 1 : 0);
  if (!path().empty()) {
    const QFileInfo current(qpath(path()));
    request.folder = native(current.absolutePath());
    // Only the last suffix is replaced: "a.b.xyz" proposes "a.b" plus the extension.
    request.name = native(current.completeBaseName()) + first.extension;
  } else {
    request.name = title_file_name(score().nazev, first.extension);
  }
  const SaveAnswer answer = dialogs_.export_file(request);
  // The range check also keeps `order[answer.filter]` below within bounds.
  if (answer.path.empty() || answer.filter >= order.size()) return;  // cancelled

  // A name typed with a known extension is written in that format; the filter only supplies
  // the extension of a name typed without one.
  std::string path = answer.path;
  std::size_t chosen = order[answer.filter];
  if (const auto typed = format_of_name(export_formats_, path)) {
    chosen = *typed;
  } else if (QFileInfo(qpath(path)).suffix().isEmpty()) {
    // A suffix no format knows is left alone: "song.txt" keeps its name and is written in the
    // format of the chosen filter.
    path += export_formats_[chosen].extension;
  }
  const ExportFormat& format = export_formats_[chosen];
  // Remembered before writing, so a failed export still preselects this format next time.
  last_export_ = chosen;
  try {
    save_file(
        path, [&](ByteSink& out) { format.write(score(), this->path(), out); },
        FifoOpen::fail_without_reader);
  } catch (const SaveError& error) {
    // Handled ahead of the general case so that the reason follows the message on its own line.
    dialogs_.message(with_reason(error.what(), error.reason(), "\n"));
  } catch (const std::exception& error) {
    dialogs_.message(error.what());
  }
}

void frmMain::print_command() {
  finish_typing();
  PageSetup setup;
  // The paper size is not set here; print_pages takes it from the dialog's choice.
  setup.title = title_for_path(path());
  const std::optional<PrintChoice> choice = dialogs_.print(setup.title);
  if (!choice) return;
  try {
    // Created at the first print and kept for later ones, unless set_print_queue has supplied a
    // queue. Inside the try, so a failure here is shown as a message too.
    if (!print_queue_) print_queue_ = system_print_queue();
    print_pages(*choice, score(), setup, app_dir_, *print_queue_);
  } catch (const std::exception& error) {
    dialogs_.message(error.what());
  }
}

// Takes ownership and replaces any earlier queue; after a null one, the next print creates the
// system queue again.
void frmMain::set_print_queue(std::unique_ptr<PrintQueue> queue) {
  print_queue_ = std::move(queue);
}

}  // namespace ruvy
