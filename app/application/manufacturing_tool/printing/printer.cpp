/*
 * Turns a label configuration into a print job over a platform driver. LabelPrinter lays out the
 * whole document, then asks the driver for the printer's state and paper, and starts the document
 * once these pass. A problem found before that point is thrown while the driver has no document to
 * give up. After the pages are handed over, the job is awaited.
 */
#include "application/manufacturing_tool/printing/printer.h"

#include <cmath>

#include "shared/logging/logger_factory_instance.h"

namespace halvex::manufacturing {

std::string toString(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::ready: return "PrinterStatus.ready";
    case PrinterStatus::paperJam: return "PrinterStatus.paperJam";
    case PrinterStatus::paperOut: return "PrinterStatus.paperOut";
    case PrinterStatus::noToner: return "PrinterStatus.noToner";
    case PrinterStatus::error: return "PrinterStatus.error";
  }
  // Reached by a value outside the enumeration, which gives an empty text.
  return {};
}

void throwIfNotReady(const std::string& printerName, PrinterStatus status) {
  switch (status) {
    case PrinterStatus::ready: return;
    case PrinterStatus::paperJam:
      throw PrinterPaperJamException(printerName, "Printer " + printerName + " has a paper problem. Please check the paper path.");
    case PrinterStatus::paperOut:
      throw PrinterPaperOutException(printerName, "Printer " + printerName + " is out of paper. Please refill the paper tray.");
    case PrinterStatus::noToner:
      throw PrinterNoTonerException(printerName, "Printer " + printerName + " is out of toner. Please replace the toner cartridge.");
    case PrinterStatus::error:
      throw PrinterNotAvailableException(printerName, "Printer " + printerName + " is not available for printing.");
  }
}

LabelPrinter::LabelPrinter(std::shared_ptr<PrinterDriverApi> driver)
    : driver_(std::move(driver)), logger_(logging::LoggerFactoryInstance::getLogger<LabelPrinter>()) {}

std::string LabelPrinter::getDefaultPrinter() {
  logger_->debug("Looking for default printer...");
  std::string name = driver_->getDefaultPrinter();
  logger_->debug("Lookup done, found default printer \"{Name}\".", {name});
  return name;
}

std::vector<PrinterInfo> LabelPrinter::enumeratePrinters(bool includePaperSizes) {
  logger_->debug("Enumerating printers...");
  std::vector<PrinterInfo> printers;
  for (auto& name : driver_->enumPrinters()) printers.push_back(PrinterInfo{std::move(name)});
  logger_->debug("Enumerating done, found {Count} printers[includePaperSizes: {Flag}].",
                 {std::to_string(printers.size()), includePaperSizes ? "true" : "false"});
  return printers;
}

// Width and height must both fit in the same orientation. With a wanted size of 210 x 297, a paper
// of 297.4 x 210.6 fits turned round (0.4 and 0.6 off), while 210 x 210 does not, as nothing
// matches the 297.
bool LabelPrinter::supportsFormat(const std::vector<PaperSize>& papers, PageFormat format) {
  PaperDimensions wanted = dimensionsOf(format);
  auto near = [](double a, double b) { return std::fabs(a - b) <= kPaperSizeToleranceMm; };
  for (const auto& p : papers) {
    if ((near(p.width, wanted.width) && near(p.height, wanted.height)) ||
        (near(p.width, wanted.height) && near(p.height, wanted.width)))
      return true;
  }
  return false;
}

// With a driver that does not override this, a job counts as printed once endDocument returns, and
// onWaiting is not called.
QCoro::Task<void> PrinterDriverApi::waitUntilPrinted(PrintJobWatch) { co_return; }

QCoro::Task<void> LabelPrinter::print(std::string printerName, PrintJobProperties job, const LabelInfo& labelInfo,
                                      const DataPointValueProvider& provider, std::string deviceProfile,
                                      PrintJobWatch watch) {
  // labelInfo and provider are references, so they are used up before the co_await at the end;
  // reading them after it could meet objects the caller has already destroyed.
  Document document = Layouter(labelInfo).layoutDocument(job, provider, deviceProfile);

  auto status = driver_->getStatus(printerName);
  if (!status)
    throw PrinterNotAvailableException(printerName, "Printer " + printerName + " is not available for printing.");
  PageFormat format = labelInfo.config().layout.page.format;
  const std::vector<PaperSize> papers = driver_->getPaperSizes(printerName);
  // A queue set up without a driver knows no paper at all: that is the fault, not the format.
  if (papers.empty())
    throw PrinterDriverException("Printer " + printerName + " lists no paper sizes: it has no driver");
  // Drivers name their paper in many ways ("A4", "ISO A4 210 x 297 mm"): the size decides.
  if (!supportsFormat(papers, format)) throw PrinterDoesNotSupportPaperSizeException(printerName, paperName(format));
  logger_->debug("Printer \"{Printer}\" status check: \"{Status}\".", {printerName, toString(*status)});
  // State is judged after paper, so a printer that is out of paper and also lacks the format is
  // reported for the format.
  throwIfNotReady(printerName, *status);

  driver_->startDocument(printerName, format);
  try {
    for (const auto& page : document.pages) {
      driver_->startPage();
      // Text and clip rectangle start at the same point, so lines that outgrow the label are cut
      // at its edge.
      for (const auto& label : page.labels)
        driver_->printMultiLineTextWithClipping(label.lines, label.font, label.position,
                                                CommonRectangle{label.position, label.size}, kLineSpacingFactor);
      driver_->endPage();
    }
  } catch (...) {
    // The started document is given up before the exception goes on unchanged to the caller.
    driver_->abortDocument();
    throw;
  }
  driver_->endDocument();
  // The wait is outside the try because the document has already been ended: a job that fails here
  // is reported without abortDocument.
  auto printed = driver_->waitUntilPrinted(std::move(watch));
  co_await std::move(printed);
}

}  // namespace halvex::manufacturing
