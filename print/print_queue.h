#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruvy {

// A job the print system refused or lost; what() is the text to show the user.
class PrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kPrintFailed = "Tisk se nepodařil";

struct PrintJob {
  std::string printer;  // the queue's name; empty: the system's default printer
  std::string title;    // the job's name in the queue
  int copies = 1;
  std::string page_ranges;  // "2-3" as the print system takes it; empty: every page
};

// Where printed documents go. The window prints through this, so tests need no printer.
class PrintQueue {
 public:
  virtual ~PrintQueue() = default;
  // Sends one PDF document as one job. Throws PrintError (kPrintFailed and the reason).
  virtual void submit(const PrintJob& job, std::string_view pdf) = 0;
};

// The system's print queues: CUPS, the job sent to its scheduler with the copies and the page
// ranges as job options, so the printer's own driver does the rest.
std::unique_ptr<PrintQueue> system_print_queue();

}  // namespace ruvy
