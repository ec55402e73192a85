/*
 * Prints labels by drawing them with Qt into a PDF file, which is either the result itself or is
 * sent to CUPS as one job. The order is startDocument(), then startPage(), text and endPage() for
 * each page, then endDocument() and waitUntilPrinted(). A set painter_ marks an open document,
 * spoolPrinter_ names the queue it is meant for, and sent_ carries the job from endDocument() to
 * waitUntilPrinted().
 */
#include "infrastructure/printer/qt_printer_driver.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>

#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::manufacturing {

namespace {
void requireGui() {
  // The cast gives null both for a console-only QCoreApplication and for no application at all;
  // Qt's fonts and painting need the GUI one.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw PrinterDriverException("Printing needs the desktop program");
}
QPageSize pageSizeOf(PageFormat format) {
  // Any format other than A4 is treated as Letter.
  return QPageSize(format == PageFormat::a4 ? QPageSize::A4 : QPageSize::Letter);
}
}  // namespace

QtPrinterDriver::QtPrinterDriver(Options options)
    : options_(std::move(options)), logger_(logging::LoggerFactoryInstance::getLogger<QtPrinterDriver>()) {
  // Callers may inject their own CUPS access and wait function; what they leave empty gets the
  // real one here.
  if (!options_.cups) options_.cups = makeLibCupsApi();
  if (!options_.wait) options_.wait = [](std::chrono::milliseconds d) { return delay(d); };
}

// A painter has to end before the printer it draws on is destroyed. A document left open is not
// sent to its queue.
QtPrinterDriver::~QtPrinterDriver() {
  if (painter_ && painter_->isActive()) painter_->end();
}

bool QtPrinterDriver::isPdf(const std::string& printerName) const {
  // The PDF printer exists only with a folder set; without one, the same name is looked up in CUPS
  // like any other.
  return options_.pdfFolder && printerName == kPdfPrinterName;
}

std::string QtPrinterDriver::getDefaultPrinter() {
  requireGui();
  std::string name = options_.cups->defaultPrinter();
  // Steps in only when CUPS has no default of its own.
  if (name.empty() && options_.pdfFolder) return kPdfPrinterName;
  return name;
}

std::vector<std::string> QtPrinterDriver::enumPrinters() {
  requireGui();
  std::vector<std::string> names = options_.cups->printers();
  if (options_.pdfFolder) names.push_back(kPdfPrinterName);
  return names;
}

std::optional<PrinterStatus> QtPrinterDriver::getStatus(const std::string& printerName) {
  requireGui();
  if (isPdf(printerName)) return PrinterStatus::ready;
  auto queue = options_.cups->queue(printerName);
  // An unknown queue has no status here, whereas waitUntilPrinted() counts it as an error.
  if (!queue) return std::nullopt;
  return queueStatus(printerName, *queue);
}

PrinterStatus QtPrinterDriver::queueStatus(const std::string& printerName, const CupsQueue& queue) {
  const uint32_t bits = printerStatusBitsOf(queue);
  char hex[16];
  // Ten characters and the terminator, such as "0x00020010", fit the 16 bytes.
  std::snprintf(hex, sizeof hex, "0x%08x", bits);
  std::string reasons;
  for (const auto& r : queue.reasons) reasons += (reasons.empty() ? "" : ",") + r;
  logger_->debug("Printer \"{Printer}\" status info: {Status} ({Reasons}).", {printerName, hex, reasons});
  return printerStatusOfBits(bits);
}

std::vector<PaperSize> QtPrinterDriver::getPaperSizes(const std::string& printerName) {
  requireGui();
  if (!isPdf(printerName)) return options_.cups->paperSizes(printerName);
  std::vector<PaperSize> sizes;
  // CUPS has no entry for the PDF printer, so its two sizes come from Qt, in millimetres: A4 is
  // 210 by 297.
  for (const QPageSize& p : {QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter)}) {
    QSizeF mm = p.size(QPageSize::Millimeter);
    sizes.push_back(PaperSize{p.name().toStdString(), mm.width(), mm.height()});
  }
  return sizes;
}

void QtPrinterDriver::startDocument(const std::string& printerName, PageFormat format) {
  requireGui();
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setOutputFormat(QPrinter::PdfFormat);
  if (isPdf(printerName)) {
    // An empty name tells endDocument() that the file stays where it is and goes to no queue.
    spoolPrinter_.clear();
    lastPdfPath_ = *options_.pdfFolder + "/HalvexLabels-" + std::to_string(++documentCount_) + ".pdf";
  } else {
    // Drawn into a file of our own, so that the job CUPS makes of it can be followed.
    spool_ = std::make_unique<QTemporaryDir>();
    if (!spool_->isValid()) throw PrinterDriverException("Creating the spool folder failed");
    // Kept for sendToQueue(), which needs the queue and the paper after the printer object is
    // gone.
    spoolPrinter_ = printerName;
    spoolFormat_ = format;
    lastPdfPath_ = spool_->filePath("HalvexLabels.pdf").toStdString();
  }
  // The settings from here on have to be made before begin(), since QPrinter does not take most of
  // them while it is being painted on.
  printer_->setOutputFileName(QString::fromStdString(lastPdfPath_));
  printer_->setDocName("HalvexLabels");
  printer_->setPageSize(pageSizeOf(format));
  printer_->setPageOrientation(QPageLayout::Portrait);
  if (isPdf(printerName)) {
    const double m = options_.pdfMarginMm;
    printer_->setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
  }
  // Positions are measured from the paper's corner; the driver's unprintable margins are its own.
  printer_->setFullPage(true);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    // With painter_ empty again, later drawing calls report a missing document instead of using
    // one that never started.
    painter_.reset();
    printer_.reset();
    throw PrinterDriverException("Starting document failed");
  }
  pagesStarted_ = 0;
  logger_->debug("Printer {Printer}: {Resolution} DPI.", {printerName, std::to_string(printer_->resolution())});
}

void QtPrinterDriver::startPage() {
  if (!painter_) throw PrinterDriverException("Missing device context when calling startPage() during printing");
  // begin() has already opened the first page, so newPage() is due from the second call on: three
  // pages need two calls.
  if (pagesStarted_++ > 0) printer_->newPage();
}

// 25.4 mm are one inch, so 10 mm at 600 DPI are about 236 device units. Needs printer_, hence an
// open document.
double QtPrinterDriver::toDevice(double mm) const { return mm * printer_->resolution() / 25.4; }

void QtPrinterDriver::printMultiLineTextWithClipping(const std::vector<std::string>& lines, const Font& font,
                                                     Point topLeft, CommonRectangle clip, double lineSpacingFactor) {
  if (!painter_)
    throw PrinterDriverException("Missing device context when calling printTextWithClipping() during printing");
  QFont qfont(QString::fromStdString(font.fontName));
  // If the named font is not installed, Qt is asked for a typewriter-like one instead.
  qfont.setStyleHint(QFont::TypeWriter);
  qfont.setPointSizeF(font.fontSize);
  painter_->setFont(qfont);
  painter_->setPen(Qt::black);
  // Measured for the printer; screen metrics would give an ascent that does not fit the printer's
  // resolution.
  QFontMetricsF metrics(qfont, printer_.get());
  // Paired with restore() below, so that the clip does not reach the next text.
  painter_->save();
  painter_->setClipRect(QRectF(toDevice(clip.point.x), toDevice(clip.point.y), toDevice(clip.size.width),
                               toDevice(clip.size.height)));
  double y = topLeft.y;
  // Line distance in millimetres, a point being 1/72 inch: 12 pt are 4.23 mm, and with a factor of
  // 1.5 the lines lie 6.35 mm apart.
  const double advance = font.fontSize * 25.4 / 72.0 * lineSpacingFactor;
  for (const auto& line : lines) {
    // drawText() takes the baseline while topLeft means the top of the line, so the ascent is
    // added, already in device units.
    painter_->drawText(QPointF(toDevice(topLeft.x), toDevice(y) + metrics.ascent()), QString::fromStdString(line));
    y += advance;
  }
  painter_->restore();
}

// Just checks the call order: the page break is left to the next startPage(), so no blank page
// follows the last one.
void QtPrinterDriver::endPage() {
  if (!painter_) throw PrinterDriverException("Missing device context when calling endPage() during printing");
}

void QtPrinterDriver::endDocument() {
  if (!painter_) throw PrinterDriverException("Missing device context when calling endDocument() during printing");
  // Finishes the PDF, which must be complete before sendToQueue() hands it over; the painter is
  // then released ahead of the printer it drew on.
  painter_->end();
  painter_.reset();
  printer_.reset();
  if (!spoolPrinter_.empty()) sendToQueue();
}

void QtPrinterDriver::sendToQueue() {
  // Takes the name out at once, so the driver no longer holds a document for a queue, even if the
  // job is refused.
  const std::string printer = std::exchange(spoolPrinter_, std::string());
  // A local owner: when an exception leaves this function the temporary folder is deleted with it,
  // otherwise it passes to sent_.
  std::shared_ptr<QTemporaryDir> spool = std::move(spool_);
  auto& cups = *options_.cups;
  const int job = cups.printFile(printer, lastPdfPath_, "HalvexLabels", paperName(spoolFormat_));
  if (job <= 0) {
    logger_->warning("Printer \"{Printer}\" refused the job: {Error}.", {printer, cups.lastError()});
    throwIfNotReady(printer, PrinterStatus::error);
  }
  sent_ = SentJob{printer, job, std::move(spool)};
}

QCoro::Task<void> QtPrinterDriver::waitUntilPrinted(PrintJobWatch watch) {
  if (!sent_) co_return;  // "PDF": the file is the print
  // Ours from here: the driver may start the next document while this one waits.
  const SentJob sent = *std::exchange(sent_, std::nullopt);
  const std::string job = std::to_string(sent.id);
  const std::shared_ptr<CupsApi> cups = options_.cups;
  const auto cancel = [&] {
    cups->cancelJob(sent.printer, sent.id);
    logger_->info("Printer \"{Printer}\": job {Job} cancelled.", {sent.printer, job});
  };
  // Not done before CUPS completes the job: a queue that stops, or a printer that jams or runs
  // out while the job waits, is a failed print. A job behind others of a working queue waits.
  bool toldWaiting = false;
  // Counts poll intervals rather than measured time. With a 1 s interval and a 5 s timeout, the
  // sixth look without progress gives up.
  std::chrono::milliseconds stalled{0};
  for (;;) {
    const auto state = cups->jobState(sent.printer, sent.id);
    // Tested before the queue's status, so a printer that runs out of paper just after the job
    // does not turn a finished print into a failure.
    if (state == CupsJobState::completed) {
      logger_->debug("Printer \"{Printer}\" completed job {Job}.", {sent.printer, job});
      co_return;
    }
    const auto queue = cups->queue(sent.printer);
    const PrinterStatus status = queue ? queueStatus(sent.printer, *queue) : PrinterStatus::error;
    // A job that CUPS no longer knows counts as ended too.
    const bool ended = !state || *state == CupsJobState::canceled || *state == CupsJobState::aborted ||
                       *state == CupsJobState::stopped;
    // A queue busy with someone else's job is progress as well, and resets the count.
    const bool worked = state == CupsJobState::processing || (queue && queue->state == CupsQueue::State::processing);
    if (worked) stalled = std::chrono::milliseconds{0};
    if (ended || status != PrinterStatus::ready || stalled >= options_.stalledJobTimeout) {
      logger_->warning("Printer \"{Printer}\" did not complete job {Job} (state {State}).",
                       {sent.printer, job, state ? std::to_string(static_cast<int>(*state)) : "unknown"});
      // A job still in the queue would otherwise print later, once the printer is cleared,
      // although it was reported as failed.
      if (!ended) cancel();
      // The queue may look ready although the job failed; it is then reported as an error, because
      // ready would name no failure.
      throwIfNotReady(sent.printer, status == PrinterStatus::ready ? PrinterStatus::error : status);
    }
    // Called once at most, and not at all when the first look finds the job completed or failed.
    if (!std::exchange(toldWaiting, true) && watch.onWaiting) watch.onWaiting();
    auto pause = options_.wait(options_.jobPollInterval);
    co_await std::move(pause);
    // Asked after each pause, so giving up takes effect within one poll interval.
    if (watch.abandoned && watch.abandoned()) {
      cancel();
      throw GeneralPrintingException();
    }
    stalled += options_.jobPollInterval;
  }
}

// May be called with no document open. Clearing spoolPrinter_ keeps the dropped document from its
// queue; a job already in sent_ is left alone.
void QtPrinterDriver::abortDocument() {
  if (printer_) printer_->abort();
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
  printer_.reset();
  spool_.reset();
  spoolPrinter_.clear();
}

void addPrintingService(ioc::ServiceCollection& services, QtPrinterDriver::Options options) {
  // The factory keeps its own copy of the options and builds a new driver at each call, so
  // document state is not shared between drivers.
  addPrintingService(services, std::function<std::shared_ptr<PrinterDriverApi>()>(
                                   [options] { return std::make_shared<QtPrinterDriver>(options); }));
}

}  // namespace halvex::manufacturing
