// The window's Tisk… and Exportovat…, with scripted dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "cairo/strip_image.h"
#include "pdf/pdf_export.h"
#include "png/grey_png.h"
#include "print/print_queue.h"
#include "render/layout.h"
#include "render/pages.h"
#include "render/pieces.h"
#include "score/save_file.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/ui/run_tool.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"
#include "ui/print_pages.h"
#include "ui/qt_dialogs.h"

namespace ruvy {
namespace {

namespace fs = std::filesystem;
using testing::when_shown;

std::string bars(int n) {
  std::string children;
  for (int i = 0; i < n; ++i) {
    children += R"(<nota delka="1" vyska="G"/><nota delka="2" vyska="c"/><pomlka delka="1"/>)";
  }
  return children;
}

// pdfinfo's answer.
std::string pdfinfo(const fs::path& pdf) {
  const testing::ToolRun r = testing::run_tool("pdfinfo", {QString::fromStdString(pdf.string())});
  EXPECT_EQ(r.status, 0);
  return r.out;
}

int pages_of(const fs::path& pdf) {
  const std::string info = pdfinfo(pdf);
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

class PrintExportTest : public testing::WindowTest {
 protected:
  void open(int bar_count) {
    ASSERT_NO_FATAL_FAILURE(WindowTest::open(bars(bar_count), "Píseň.xml"));
    const std::string app = app_dir_.string();
    window_->set_export_formats({
        {"Obrázek PNG (*.png)", ".png",
         [app](const Score& score, const std::string&, ByteSink& out) {
           write_grey_png(strip_picture(score, app).image(), kScreenDotsPerMeter, out);
         }},
        {"Stránky PDF (*.pdf)", ".pdf",
         [app](const Score& score, const std::string& path, ByteSink& out) {
           PageSetup setup;
           setup.title = title_for_path(path);
           write_pdf(score, setup, app, out);
         }},
    });
  }
};

TEST_F(PrintExportTest, BothCommandsAreInTheMenuWithTheirShortcuts) {
  open(2);
  for (const auto& [text, key] : {std::pair{"Tisk…", "Ctrl+P"}, {"Exportovat…", "Ctrl+Shift+E"}}) {
    QAction* action = command(text);
    ASSERT_NE(action, nullptr) << text;
    EXPECT_EQ(action->shortcut().toString().toStdString(), key) << text;
  }
  // The keys reach the dialogs; cancelled, they write nothing.
  dialogs_.print_choices.push_back(std::nullopt);
  dialogs_.export_answers.push_back({});
  QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
  QTest::keyClick(window_.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dialogs_.calls, (std::vector<std::string>{"print", "export"}));
  EXPECT_TRUE(dialogs_.messages.empty());
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(root_)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Píseň.xml", "app"}));
}

TEST_F(PrintExportTest, ExportWritesTheFormatOfTheChosenFilter) {
  open(3);
  // A name without an extension gets the chosen filter's.
  dialogs_.export_answers.push_back({(root_ / "stranky").string(), 1});
  window_->export_command();
  ASSERT_EQ(dialogs_.requests.size(), 1u);
  const FileRequest& first = dialogs_.requests[0];
  EXPECT_EQ(first.filters,
            (std::vector<std::string>{"Obrázek PNG (*.png)", "Stránky PDF (*.pdf)"}));
  EXPECT_EQ(first.name, "Píseň.png");
  EXPECT_EQ(first.folder, root_.string());
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front();
  ASSERT_TRUE(fs::exists(root_ / "stranky.pdf"));
  EXPECT_NE(pdfinfo(root_ / "stranky.pdf").find("Title:           Píseň\n"), std::string::npos);

  // The format used last is offered first.
  dialogs_.export_answers.push_back({(root_ / "obraz.png").string(), 1});
  window_->export_command();
  ASSERT_EQ(dialogs_.requests.size(), 2u);
  EXPECT_EQ(dialogs_.requests[1].filters,
            (std::vector<std::string>{"Stránky PDF (*.pdf)", "Obrázek PNG (*.png)"}));
  EXPECT_EQ(dialogs_.requests[1].name, "Píseň.pdf");
  const QImage png(QString::fromStdString((root_ / "obraz.png").string()), "png");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.height(), 137);
}

TEST_F(PrintExportTest, ANameTypedWithAKnownExtensionIsWrittenInThatFormat) {
  // The filters are offered as PNG (0), PDF (1).
  const struct {
    const char* typed;
    std::size_t filter;
    const char* written;
    const char* starts;
  } cases[] = {
      {"x.pdf", 0, "x.pdf", "%PDF-"},      // the name wins over the filter
      {"Y.PNG", 1, "Y.PNG", "\x89PNG"},    // in any case
      {"noty", 0, "noty.png", "\x89PNG"},  // no extension: the filter's
      {"verze.2", 1, "verze.2", "%PDF-"},  // an unknown one: the filter's format, as typed
      {"obraz.pdf.png", 1, "obraz.pdf.png", "\x89PNG"},  // the last extension counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    open(2);
    dialogs_.export_answers.push_back({(root_ / c.typed).string(), c.filter});
    window_->export_command();
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front();
    ASSERT_TRUE(fs::exists(root_ / c.written));
    EXPECT_TRUE(testing::read_bytes(root_ / c.written).starts_with(c.starts));
    fs::remove(root_ / c.written);
  }
  // The format written is the one offered first next time.
  dialogs_.export_answers.push_back({(root_ / "x.pdf").string(), 0});
  window_->export_command();
  dialogs_.export_answers.push_back({});
  window_->export_command();
  EXPECT_EQ(dialogs_.requests.back().filters.front(), "Stránky PDF (*.pdf)");
  EXPECT_EQ(dialogs_.requests.back().name, "Píseň.pdf");
}

TEST_F(PrintExportTest, AnExportThatCannotBeWrittenSaysSo) {
  open(1);
  const fs::path nowhere = root_ / "neni" / "x.pdf";
  dialogs_.export_answers.push_back({nowhere.string(), 0});
  window_->export_command();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0],
            "Nelze uložit soubor " + nowhere.string() + "\nsložka neexistuje");
  EXPECT_FALSE(fs::exists(nowhere));

  // A FIFO no one reads: said at once, the window does not wait for a reader.
  const fs::path fifo = root_ / "roura.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  dialogs_.messages.clear();
  dialogs_.export_answers.push_back({fifo.string(), 0});
  window_->export_command();
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"Nelze uložit soubor " + fifo.string() +
                                                        "\nrouru nikdo nečte"});
}

// Jobs kept instead of sent, as a print queue would take them.
class KeptJobs : public PrintQueue {
 public:
  struct Kept {
    PrintJob job;
    std::string pdf;
  };
  explicit KeptJobs(std::vector<Kept>& kept, std::string refusal = {})
      : kept_(kept), refusal_(std::move(refusal)) {}
  void submit(const PrintJob& job, std::string_view pdf) override {
    if (!refusal_.empty()) throw PrintError(refusal_);
    kept_.push_back({job, std::string(pdf)});
  }

 private:
  std::vector<Kept>& kept_;
  std::string refusal_;
};

std::string pdftotext(const fs::path& pdf) {
  const testing::ToolRun r =
      testing::run_tool("pdftotext", {QString::fromStdString(pdf.string()), "-"});
  EXPECT_EQ(r.status, 0);
  return r.out;
}

class PrintTest : public PrintExportTest {
 protected:
  void SetUp() override {
    PrintExportTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open(300));
    window_->set_print_queue(std::make_unique<KeptJobs>(kept_));
  }
  // The pages of the export on Letter paper lying on its side.
  static PrintChoice letter_landscape() {
    PrintChoice choice;
    choice.paper_width_mm = kLetter.height_mm;
    choice.paper_height_mm = kLetter.width_mm;
    return choice;
  }
  PageSetup setup_for(const PrintChoice& choice) const {
    PageSetup setup;
    setup.title = "Píseň";
    setup.paper_width_mm = choice.paper_width_mm;
    setup.paper_height_mm = choice.paper_height_mm;
    return setup;
  }
  int page_count(const PrintChoice& choice) const {
    return static_cast<int>(
        lay_out_pages(cut_into_bars(window_->score()), setup_for(choice)).pages.size());
  }
  fs::path kept_file(std::size_t i) const {
    const fs::path file = root_ / ("job" + std::to_string(i) + ".pdf");
    save_file(file.string(), kept_.at(i).pdf);
    return file;
  }
  std::vector<KeptJobs::Kept> kept_;
};

TEST_F(PrintTest, APrinterGetsThePdfOfTheExportWithTheCopiesAndPagesAsJobOptions) {
  // Unsaved edits are printed too: the melody twice as long.
  Score longer = window_->score();
  longer.elements.insert(longer.elements.end(), window_->score().elements.begin(),
                         window_->score().elements.end());
  window_->change_score(QStringLiteral("Delší"), longer);
  PrintChoice choice = letter_landscape();
  choice.printer = "Kancelář";
  choice.copies = 3;
  choice.first_page = 2;
  choice.last_page = 3;
  dialogs_.print_choices.push_back(choice);
  window_->print_command();
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front();
  EXPECT_EQ(dialogs_.print_titles, (std::vector<std::string>{"Píseň"}));
  ASSERT_EQ(kept_.size(), 1u);
  const PrintJob& job = kept_[0].job;
  EXPECT_EQ(job.printer, "Kancelář");
  EXPECT_EQ(job.title, "Píseň");
  EXPECT_EQ(job.copies, 3);
  EXPECT_EQ(job.page_ranges, "2-3");

  // Every page goes, as the export writes them on that paper; the queue picks the range.
  const int pages = page_count(choice);
  ASSERT_GE(pages, 4);
  const fs::path sent = kept_file(0);
  const fs::path exported = root_ / "export.pdf";
  save_file(exported.string(),
            pdf_document(window_->score(), setup_for(choice), app_dir_.string()));
  EXPECT_EQ(pages_of(sent), pages);
  const std::string info = pdfinfo(sent);
  EXPECT_NE(info.find("Title:           Píseň\n"), std::string::npos);
  EXPECT_NE(info.find("Page size:       792 x 612 pts"), std::string::npos) << info;
  const std::string text = pdftotext(sent);
  EXPECT_EQ(text, pdftotext(exported));
  EXPECT_NE(text.find("Píseň"), std::string::npos) << text;
}

TEST_F(PrintTest, EveryPageAndOneCopyNeedNoOptions) {
  PrintChoice choice;
  choice.first_page = 1;
  choice.last_page = 999;  // past the end is the end
  dialogs_.print_choices.push_back(choice);
  window_->print_command();
  ASSERT_EQ(kept_.size(), 1u);
  EXPECT_EQ(kept_[0].job.printer, "");  // the default printer
  EXPECT_EQ(kept_[0].job.copies, 1);
  EXPECT_EQ(kept_[0].job.page_ranges, "");
  EXPECT_EQ(pages_of(kept_file(0)), page_count(choice));
}

TEST_F(PrintTest, PrintToFileWritesThePdfOfTheChosenPages) {
  PrintChoice choice = letter_landscape();
  const int pages = page_count(choice);
  ASSERT_GE(pages, 3);
  choice.file = (root_ / "tisk.pdf").string();
  choice.first_page = 2;
  choice.last_page = pages;
  choice.copies = 2;  // a file holds them once
  dialogs_.print_choices.push_back(choice);
  window_->print_command();
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front();
  EXPECT_TRUE(kept_.empty());
  EXPECT_EQ(pages_of(choice.file), pages - 1);
  // The pages keep their numbers: the first one printed is page 2, and the title is not on it.
  const std::string text = pdftotext(choice.file);
  EXPECT_EQ(text.find("Píseň"), std::string::npos) << text;
  // Each page's number is its last line (the bar numbers over the systems come before it).
  std::vector<std::string> numbers;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\f', from)) != std::string::npos; from = end + 1) {
    std::string page = text.substr(from, end - from);
    while (!page.empty() && page.back() == '\n') page.pop_back();
    numbers.push_back(page.substr(page.rfind('\n') + 1));
  }
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(pages - 1)) << text;
  for (int p = 2; p <= pages; ++p) EXPECT_EQ(numbers[p - 2], std::to_string(p)) << text;
}

TEST_F(PrintTest, PagesTheScoreHasNotAndARefusingQueueAreSaid) {
  PrintChoice beyond;
  beyond.first_page = 50;
  beyond.last_page = 60;
  dialogs_.print_choices.push_back(beyond);
  dialogs_.print_choices.push_back(std::nullopt);  // cancelled: nothing happens
  window_->print_command();
  window_->print_command();
  EXPECT_EQ(dialogs_.messages, (std::vector<std::string>{kNoSuchPages}));
  EXPECT_TRUE(kept_.empty());

  window_->set_print_queue(
      std::make_unique<KeptJobs>(kept_, "Tisk se nepodařil: tiskárna je vypnutá"));
  dialogs_.print_choices.push_back(PrintChoice{});
  window_->print_command();
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1], "Tisk se nepodařil: tiskárna je vypnutá");

  // A file that cannot be written is the save path's message.
  PrintChoice nowhere;
  nowhere.file = (root_ / "neni" / "x.pdf").string();
  dialogs_.print_choices.push_back(nowhere);
  window_->print_command();
  ASSERT_EQ(dialogs_.messages.size(), 3u);
  EXPECT_EQ(dialogs_.messages[2], "Nelze uložit soubor " + nowhere.file);
}

TEST(SystemPrintQueue, APrinterThatIsNotThereIsAFailureWithItsReason) {
  const std::unique_ptr<PrintQueue> queue = system_print_queue();
  PrintJob job;
  job.printer = "ruvy-zadna-takova-tiskarna";
  job.title = "Píseň";
  try {
    queue->submit(job, "%PDF-1.4\n%%EOF\n");
    FAIL() << "a job went to a printer that does not exist";
  } catch (const PrintError& error) {
    const std::string what = error.what();
    EXPECT_TRUE(what.starts_with(std::string(kPrintFailed) + ": ")) << what;
    EXPECT_GT(what.size(), std::string(kPrintFailed).size() + 3) << what;
  }
}

TEST(QtExportDialog, TheNameFollowsTheChosenFilterAndTheFilterIsTheAnswer) {
  testing::ensure_app();
  QTemporaryDir dir;
  FileRequest request;
  request.folder = dir.path().toStdString();
  request.name = "Píseň.png";
  request.filters = {"Obrázek PNG (*.png)", "Stránky PDF (*.pdf)"};
  request.suffix = "png";
  QtDialogs dialogs;
  when_shown([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(name->text(), QString::fromUtf8("Píseň.png"));
    // As a click on the second type does.
    types->setCurrentIndex(1);
    emit types->activated(1);
    EXPECT_EQ(name->text(), QString::fromUtf8("Píseň.pdf"));
    static_cast<QDialog*>(dialog)->accept();
  });
  const SaveAnswer answer = dialogs.export_file(request);
  EXPECT_EQ(answer.path, (fs::path(request.folder) / "Píseň.pdf").string());
  EXPECT_EQ(answer.filter, 1u);

  when_shown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(dialogs.export_file(request).path, "");
}

TEST(QtExportDialog, ANameTypedWithAnExtensionKeepsIt) {
  testing::ensure_app();
  QTemporaryDir dir;
  FileRequest request;
  request.folder = dir.path().toStdString();
  request.filters = {"Obrázek PNG (*.png)", "Stránky PDF (*.pdf)"};
  request.suffix = "png";
  QtDialogs dialogs;
  for (const auto& [typed, returned] : {std::pair{"noty.pdf", "noty.pdf"}, {"noty", "noty.png"}}) {
    when_shown([typed = typed](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromUtf8(typed));
      static_cast<QDialog*>(dialog)->accept();
    });
    const SaveAnswer answer = dialogs.export_file(request);
    EXPECT_EQ(answer.path, (fs::path(request.folder) / returned).string()) << typed;
    EXPECT_EQ(answer.filter, 0u) << typed;
  }
}

TEST(QtPrintDialog, CancelPrintsNothingAndAcceptGivesTheChoice) {
  testing::ensure_app();
  QtDialogs dialogs;
  when_shown([](QWidget* modal) {
    EXPECT_NE(qobject_cast<QPrintDialog*>(modal), nullptr);
    qobject_cast<QDialog*>(modal)->reject();
  });
  EXPECT_FALSE(dialogs.print("Píseň"));
  when_shown([](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->printer()->docName(), QString::fromUtf8("Píseň"));
    // As a person fills it in: two copies of pages 2 to 4, into a file.
    const auto child = [&](const char* name) {
      QWidget* w = dialog->findChild<QWidget*>(QString::fromLatin1(name));
      EXPECT_NE(w, nullptr) << name;
      return w;
    };
    qobject_cast<QSpinBox*>(child("copies"))->setValue(2);
    qobject_cast<QRadioButton*>(child("printRange"))->setChecked(true);
    qobject_cast<QSpinBox*>(child("to"))->setValue(4);
    qobject_cast<QSpinBox*>(child("from"))->setValue(2);
    qobject_cast<QLineEdit*>(child("filename"))->setText(QStringLiteral("/tmp/ruvy-tisk.pdf"));
    dialog->accept();
  });
  const std::optional<PrintChoice> choice = dialogs.print("Píseň");
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->copies, 2);
  EXPECT_EQ(choice->first_page, 2);
  EXPECT_EQ(choice->last_page, 4);
  // The printer's paper, upright until changed.
  EXPECT_GT(choice->paper_width_mm, 200);
  EXPECT_GT(choice->paper_height_mm, choice->paper_width_mm);
  EXPECT_EQ(choice->file, "/tmp/ruvy-tisk.pdf");
}

}  // namespace
}  // namespace ruvy
