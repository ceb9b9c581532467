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
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <string>

#include "cairo/strip_image.h"
#include "pdf/pdf_export.h"
#include "render/layout.h"
#include "render/pages.h"
#include "render/pieces.h"
#include "tests/ui/run_tool.h"
#include "tests/ui/window_fixture.h"
#include "ui/export.h"
#include "ui/main_window.h"
#include "ui/print_pages.h"
#include "ui/qt_canvas.h"
#include "ui/qt_dialogs.h"
#include "ui/scripted_dialogs.h"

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
  dialogs_.print_files.push_back(std::nullopt);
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
  EXPECT_EQ(dialogs_.messages[0], "Nelze uložit soubor " + nowhere.string());
  EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(PrintExportTest, PrintingPrintsThePagesOfTheEditedScore) {
  open(50);
  // Unsaved edits are printed too: the melody three times as long.
  Score longer = window_->score();
  for (int i = 0; i < 2; ++i) {
    longer.elements.insert(longer.elements.end(), window_->score().elements.begin(),
                           window_->score().elements.end());
  }
  window_->change_score(QStringLiteral("Delší"), longer);
  const fs::path printed = root_ / "tisk.pdf";
  dialogs_.print_files.push_back(printed.string());
  window_->print_command();
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front();
  // The same pages as the PDF export on the printer's paper, the file name as the title.
  PageSetup setup;
  setup.title = "Píseň";
  QPrinter printer(QPrinter::HighResolution);
  const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter);
  setup.paper_width_mm = paper.width();
  setup.paper_height_mm = paper.height();
  const int expected = static_cast<int>(
      lay_out_pages(cut_into_bars(window_->score()), window_->score().takt, setup).pages.size());
  ASSERT_GE(expected, 2);
  ASSERT_EQ(window_->score().elements.size(), 450u);
  EXPECT_EQ(pages_of(printed), expected);
  EXPECT_NE(pdfinfo(printed).find("Title:           Píseň\n"), std::string::npos);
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
    when_shown([typed](QWidget* modal) {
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

TEST(QtPrintDialog, CancelPrintsNothing) {
  testing::ensure_app();
  QtDialogs dialogs;
  QPrinter printer;
  when_shown([](QWidget* modal) {
    EXPECT_NE(qobject_cast<QPrintDialog*>(modal), nullptr);
    qobject_cast<QDialog*>(modal)->reject();
  });
  EXPECT_FALSE(dialogs.print(printer));
  when_shown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
  EXPECT_TRUE(dialogs.print(printer));
}

}  // namespace
}  // namespace ruvy
