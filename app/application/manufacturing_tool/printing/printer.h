#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/manufacturing_tool/label_layout.h"
#include "halvex_logging/logger.h"

namespace halvex::manufacturing {

enum class PrinterStatus { ready, paperJam, paperOut, noToner, error };
std::string toString(PrinterStatus status);  // "PrinterStatus.ready"
// Throws the printing exception of a status other than ready.
void throwIfNotReady(const std::string& printerName, PrinterStatus status);

struct PaperSize {
  std::string name;
  double width = 0, height = 0;  // mm
};

// What the caller of a print learns while the job waits at the printer, and how it gives up.
struct PrintJobWatch {
  std::function<void()> onWaiting;  // told once: the document is in the printer's queue, not yet printed
  std::function<bool()> abandoned;  // asked between looks: true cancels the waiting job
};

// The platform's printing: printers, their state and paper, and drawing a document. Failures of
// the platform are PrinterDriverExceptions.
class PrinterDriverApi {
public:
  virtual ~PrinterDriverApi() = default;
  virtual std::string getDefaultPrinter() = 0;
  virtual std::vector<std::string> enumPrinters() = 0;
  // None when no printer has that name.
  virtual std::optional<PrinterStatus> getStatus(const std::string& printerName) = 0;
  virtual std::vector<PaperSize> getPaperSizes(const std::string& printerName) = 0;
  virtual void startDocument(const std::string& printerName, PageFormat format) = 0;
  virtual void startPage() = 0;
  // Lines from the top-left point down, each advanced by the font height times the factor,
  // cut off at the clip rectangle; all in mm from the paper's corner.
  virtual void printMultiLineTextWithClipping(const std::vector<std::string>& lines, const Font& font, Point topLeft,
                                              CommonRectangle clip, double lineSpacingFactor) = 0;
  virtual void endPage() = 0;
  // Hands the document to the platform.
  virtual void endDocument() = 0;
  // Waits, without blocking the caller's loop, until the platform has printed the document ended
  // last; throws the printing exception of a job that fails meanwhile.
  virtual QCoro::Task<void> waitUntilPrinted(PrintJobWatch watch);
  // Gives up a started document; nothing is printed.
  virtual void abortDocument() = 0;
};

// One shared printer for the whole program.
class Printer {
public:
  virtual ~Printer() = default;
  virtual std::string getDefaultPrinter() = 0;
  virtual std::vector<PrinterInfo> enumeratePrinters(bool includePaperSizes) = 0;
  // Lays out, checks and prints one job, done when the printer has printed it; throws a
  // PrintingException. The label configuration and values are used before the first wait.
  virtual QCoro::Task<void> print(std::string printerName, PrintJobProperties job, const LabelInfo& labelInfo,
                                  const DataPointValueProvider& provider, std::string deviceProfile,
                                  PrintJobWatch watch = {}) = 0;
};

// Jobs over a driver: layout, paper by size, readiness, then the pages.
class LabelPrinter final : public Printer {
public:
  explicit LabelPrinter(std::shared_ptr<PrinterDriverApi> driver);
  std::string getDefaultPrinter() override;
  std::vector<PrinterInfo> enumeratePrinters(bool includePaperSizes) override;
  QCoro::Task<void> print(std::string printerName, PrintJobProperties job, const LabelInfo& labelInfo,
                          const DataPointValueProvider& provider, std::string deviceProfile,
                          PrintJobWatch watch = {}) override;

  static constexpr double kLineSpacingFactor = 1.2;
  // Paper sizes within this of the format's count as that format, in either orientation.
  static constexpr double kPaperSizeToleranceMm = 1.0;
  static bool supportsFormat(const std::vector<PaperSize>& papers, PageFormat format);

private:
  std::shared_ptr<PrinterDriverApi> driver_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::manufacturing
