#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/manufacturing_tool/printing/printer.h"
#include "application/manufacturing_tool/printing/printing_services.h"
#include "infrastructure/printer/cups_api.h"
#include "shared/ioc/service_provider.h"

#include <QPrinter>

class QPainter;
class QTemporaryDir;

namespace halvex::manufacturing {

struct QtPrinterOptions {
  std::optional<std::string> pdfFolder;
  // The unprintable margin "PDF" has on every side, as a real printer has one.
  double pdfMarginMm = 0;
  // The scheduler the queues' states come from and the jobs go to; none: libcups.
  std::shared_ptr<CupsApi> cups{};
  // How a sent job is waited for: between two looks, and at most until it completes.
  std::function<void(std::chrono::milliseconds)> wait{};  // none: sleeps
  std::chrono::milliseconds jobPollInterval{250};
  std::chrono::milliseconds jobTimeout{60000};
};

// Printing through Qt and CUPS: the CUPS printers of the machine and, when a folder is given, a
// printer "PDF" whose documents are files there. A queue's state comes from its CUPS
// printer-state-reasons; a document is drawn into a PDF file that goes to the queue as one job,
// and the print succeeds only when CUPS completes that job. Needs the desktop program.
class QtPrinterDriver final : public PrinterDriverApi {
public:
  using Options = QtPrinterOptions;
  static constexpr const char* kPdfPrinterName = "PDF";

  explicit QtPrinterDriver(Options options = {});
  ~QtPrinterDriver() override;

  std::string getDefaultPrinter() override;
  std::vector<std::string> enumPrinters() override;
  std::optional<PrinterStatus> getStatus(const std::string& printerName) override;
  std::vector<PaperSize> getPaperSizes(const std::string& printerName) override;
  void startDocument(const std::string& printerName, PageFormat format) override;
  void startPage() override;
  void printMultiLineTextWithClipping(const std::vector<std::string>& lines, const Font& font, Point topLeft,
                                      CommonRectangle clip, double lineSpacingFactor) override;
  void endPage() override;
  void endDocument() override;
  void abortDocument() override;

  // The file of the last document printed on "PDF".
  const std::string& lastPdfPath() const { return lastPdfPath_; }

private:
  bool isPdf(const std::string& printerName) const;
  double toDevice(double mm) const;
  PrinterStatus queueStatus(const std::string& printerName, const CupsQueue& queue);
  void sendToQueue();
  Options options_;
  std::unique_ptr<QTemporaryDir> spool_;
  std::string spoolPrinter_;  // the queue the spooled document goes to; "" for "PDF"
  PageFormat spoolFormat_ = PageFormat::a4;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  bool pageStarted_ = false;
  int pagesStarted_ = 0;
  int documentCount_ = 0;
  std::string lastPdfPath_;
  logging::LoggerPtr logger_;
};

// One printer for the program; every request for PrintingServices gets a new service over it.
void addPrintingService(ioc::ServiceCollection& services, QtPrinterDriver::Options options = {});

}  // namespace halvex::manufacturing
