#pragma once
#include <memory>
#include <optional>
#include <string>

#include "application/manufacturing_tool/printing/printer.h"
#include "application/manufacturing_tool/printing/printing_services.h"
#include "shared/ioc/service_provider.h"

#include <QPrinter>

class QPainter;

namespace halvex::manufacturing {

// A queue's state as a printer status: one that is printing another job takes ours after it.
PrinterStatus printerStatusOf(QPrinter::PrinterState state);

struct QtPrinterOptions {
  std::optional<std::string> pdfFolder;
  // The unprintable margin "PDF" has on every side, as a real printer has one.
  double pdfMarginMm = 0;
};

// Printing through Qt: the CUPS printers of the machine and, when a folder is given, a printer
// "PDF" whose documents are files there. Needs the desktop program (a GUI application).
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
  Options options_;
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
