#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <regex>

#include "infrastructure/printer/qt_printer_driver.h"
#include "support/pdf_words.h"
#include "l10n/app_localizations_delegate.h"

namespace halvex::manufacturing {
namespace {

class Values final : public DataPointValueProvider {
public:
  std::optional<std::string> getDeviceValue(const std::string&) const override { return "AB12"; }
  std::optional<std::string> getDisplayValue(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> getCustomValue(const std::string&) const override { return std::nullopt; }
  int currentDevice() const override { return 4; }
  int lastDevice() const override { return 9; }
  std::string getDateValue(const std::optional<std::string>&) const override { return ""; }
};

using Word = test::PdfWord;
const auto wordsOf = test::pdfWordsOf;

// The boxes sit at their millimetres from the paper's edge whatever unprintable margin the printer has.
TEST(QtPrinterDriver, ALabelJobPrintedToPdfPutsTheBoxesAtTheirMillimetres) {
  for (double margin : {0.0, 12.0}) {
    SCOPED_TRACE("margin " + std::to_string(margin));
    QTemporaryDir folder;
    auto driver = std::make_shared<QtPrinterDriver>(QtPrinterDriver::Options{folder.path().toStdString(), margin});
    LabelPrinter printer(driver);
    auto info = LabelInfo::createFromXmlString(
        R"(<Labels><Layout><Page><Format Name="A4"/><Borders Top="10" Bottom="10" Left="5" Right="5"/></Page>)"
        R"(<Label><Size Height="30" Width="70"/><Borders Top="4" Bottom="2" Left="3" Right="3"/></Label></Layout>)"
        R"(<Content DeviceProfile="P" Version="1" FontName="DejaVu Sans Mono" FontSize="10">)"
        R"(<Line Text="SN{0}"><Value Type="Device" Name="Serial"/></Line>)"
        R"(<Line Text="No{0}/{1}"><Value Type="DeviceListPosition" Name="CurrentDevice"/>)"
        R"(<Value Type="DeviceListPosition" Name="LastDevice"/></Line></Content></Labels>)");
    ASSERT_TRUE(info.isSuccess());
    ASSERT_EQ(info.successResponse()->columnsPerPage(), 2);

    auto printers = printer.enumeratePrinters(false);
    EXPECT_NE(std::find(printers.begin(), printers.end(), PrinterInfo{"PDF"}), printers.end());
    // Three labels from column 2, row 1: (2,1), then (1,2) and (2,2).
    printer.print("PDF", {3, 2, 1}, *info.successResponse(), Values(), "P");
    auto words = wordsOf(driver->lastPdfPath());
    ASSERT_EQ(words.size(), 6u);
    const std::vector<std::pair<double, double>> boxes{{5 + 3 + 70, 10 + 4}, {5 + 3, 10 + 4 + 30}, {5 + 3 + 70, 10 + 4 + 30}};
    const double lineAdvance = 10 * 25.4 / 72 * 1.2;  // 4.23 mm
    auto near = [](const Word& w, const std::string& text, double x, double y) {
      return w.text == text && std::abs(w.xMin - x) < 0.5 && std::abs(w.yMin - y) < 0.8;
    };
    for (const auto& [x, y] : boxes) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(std::count_if(words.begin(), words.end(), [&](const Word& w) { return near(w, "SNAB12", x, y); }), 1);
      EXPECT_EQ(std::count_if(words.begin(), words.end(),
                              [&](const Word& w) { return near(w, "No4/9", x, y + lineAdvance); }), 1);
    }
  }
}

TEST(QtPrinterDriver, APrinterThatIsNotThereGivesItsText) {
  QTemporaryDir folder;
  PrintingServicesImpl services(std::make_shared<LabelPrinter>(
                                    std::make_shared<QtPrinterDriver>(QtPrinterDriver::Options{folder.path().toStdString()})),
                                nullptr, nullptr);
  auto info = LabelInfo::createFromXmlString(
      R"(<L><Layout><Page><Format Name="Letter"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Page>)"
      R"(<Label><Size Height="30" Width="70"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Label></Layout>)"
      R"(<Content DeviceProfile="P" Version="1"><Line Text="x"/></Content></L>)");
  auto result = services.print("Halvex No Such Queue", {1, 1, 1}, *info.successResponse(), Values(), "P");
  ASSERT_TRUE(result.isError());
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  EXPECT_EQ(result.errorResponse()->exception().translatedMessage(*t),
            "Printer \"Halvex No Such Queue\" is not available for printing. Please check the printer and queue.");
  // Letter paper prints on the PDF printer too.
  EXPECT_TRUE(services.print("PDF", {1, 1, 1}, *info.successResponse(), Values(), "P").isSuccess());
}

// A queue that is printing another job or waiting for one takes ours after it.
TEST(QtPrinterDriver, APrintingOrIdleQueueIsReady) {
  struct Case {
    QPrinter::PrinterState state;
    PrinterStatus status;
  };
  const std::vector<Case> cases{{QPrinter::Idle, PrinterStatus::ready},
                                {QPrinter::Active, PrinterStatus::ready},
                                {QPrinter::Aborted, PrinterStatus::error},
                                {QPrinter::Error, PrinterStatus::error}};
  for (const auto& c : cases) EXPECT_EQ(printerStatusOf(c.state), c.status) << static_cast<int>(c.state);
}

}  // namespace
}  // namespace halvex::manufacturing
