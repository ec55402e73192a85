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
  // How a sent job is waited for: the pause between two looks, on the caller's loop.
  std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait{};  // none: a timer
  std::chrono::milliseconds jobPollInterval{250};
  // A job that nobody works on (held, or pending on an idle queue) this long is given up; one of a
  // queue that is printing is waited for as long as the queue stays healthy.
  std::chrono::milliseconds stalledJobTimeout{60000};
};

// Printing through Qt and CUPS: the CUPS printers of the machine and, when a folder is given, a
// printer "PDF" whose documents are files there. A queue's state comes from its CUPS
// printer-state-reasons; a document is drawn into a PDF file that goes to the queue as one job,
// and the print succeeds only when CUPS completes that job, waited for on a timer so that the
// window goes on meanwhile. Needs the desktop program.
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
  QCoro::Task<void> waitUntilPrinted(PrintJobWatch watch) override;
  void abortDocument() override;

  // The file of the last document printed on "PDF".
  const std::string& lastPdfPath() const { return lastPdfPath_; }

private:
  bool isPdf(const std::string& printerName) const;
  double toDevice(double mm) const;
  PrinterStatus queueStatus(const std::string& printerName, const CupsQueue& queue);
  void sendToQueue();
  // A document handed to CUPS and not yet seen printed.
  struct SentJob {
    std::string printer;
    int id = 0;
    std::shared_ptr<QTemporaryDir> spool;
  };
  Options options_;
  std::optional<SentJob> sent_;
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

// PrintingServices over the one printer of the program, printing through Qt and CUPS.
void addPrintingService(ioc::ServiceCollection& services, QtPrinterDriver::Options options = {});

}  // namespace halvex::manufacturing
