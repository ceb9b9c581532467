#include <cups/cups.h>

#include <algorithm>
#include <string>

#include "print/print_queue.h"

namespace ruvy {

namespace {

class Options {
 public:
  Options() = default;
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  ~Options() { cupsFreeOptions(count_, options_); }
  void add(const char* name, const std::string& value) {
    count_ = cupsAddOption(name, value.c_str(), count_, &options_);
  }
  int count() const { return count_; }
  cups_option_t* get() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

[[noreturn]] void fail() {
  const char* reason = cupsLastErrorString();
  throw PrintError(std::string(kPrintFailed) +
                   (reason != nullptr && *reason != '\0' ? std::string(": ") + reason : ""));
}

class CupsQueue : public PrintQueue {
 public:
  void submit(const PrintJob& job, std::string_view pdf) override {
    const char* dest = job.printer.empty() ? cupsGetDefault() : job.printer.c_str();
    if (dest == nullptr) throw PrintError(std::string(kPrintFailed) + ": není vybrána tiskárna");
    Options options;
    options.add("copies", std::to_string(std::max(1, job.copies)));
    if (!job.page_ranges.empty()) options.add("page-ranges", job.page_ranges);
    const int id =
        cupsCreateJob(CUPS_HTTP_DEFAULT, dest, job.title.c_str(), options.count(), options.get());
    if (id == 0) fail();
    const auto cancel_and_fail = [&] {
      const std::string reason = cupsLastErrorString() ? cupsLastErrorString() : "";
      cupsCancelJob2(CUPS_HTTP_DEFAULT, dest, id, 0);
      throw PrintError(std::string(kPrintFailed) + (reason.empty() ? "" : ": " + reason));
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest, id, job.title.c_str(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
      cancel_and_fail();
    constexpr std::size_t kChunk = 64 * 1024;
    for (std::size_t at = 0; at < pdf.size(); at += kChunk) {
      const std::size_t n = std::min(kChunk, pdf.size() - at);
      if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data() + at, n) != HTTP_STATUS_CONTINUE)
        cancel_and_fail();
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest) != IPP_STATUS_OK) fail();
  }
};

}  // namespace

std::unique_ptr<PrintQueue> system_print_queue() { return std::make_unique<CupsQueue>(); }

}  // namespace ruvy
