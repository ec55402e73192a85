#include "infrastructure/printer/qt_printer_driver.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "shared/logging/logger_factory_instance.h"

namespace halvex::manufacturing {

namespace {
void requireGui() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw PrinterDriverException("Printing needs the desktop program");
}
QPageSize pageSizeOf(PageFormat format) {
  return QPageSize(format == PageFormat::a4 ? QPageSize::A4 : QPageSize::Letter);
}
}  // namespace

PrinterStatus printerStatusOf(QPrinter::PrinterState state) {
  switch (state) {
    case QPrinter::Idle:
    case QPrinter::Active: return PrinterStatus::ready;
    case QPrinter::Aborted:
    case QPrinter::Error: return PrinterStatus::error;
  }
  return PrinterStatus::error;
}

QtPrinterDriver::QtPrinterDriver(Options options)
    : options_(std::move(options)), logger_(logging::LoggerFactoryInstance::getLogger<QtPrinterDriver>()) {}

QtPrinterDriver::~QtPrinterDriver() {
  if (painter_ && painter_->isActive()) painter_->end();
}

bool QtPrinterDriver::isPdf(const std::string& printerName) const {
  return options_.pdfFolder && printerName == kPdfPrinterName;
}

std::string QtPrinterDriver::getDefaultPrinter() {
  requireGui();
  std::string name = QPrinterInfo::defaultPrinterName().toStdString();
  if (name.empty() && options_.pdfFolder) return kPdfPrinterName;
  return name;
}

std::vector<std::string> QtPrinterDriver::enumPrinters() {
  requireGui();
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
  if (options_.pdfFolder) names.push_back(kPdfPrinterName);
  return names;
}

std::optional<PrinterStatus> QtPrinterDriver::getStatus(const std::string& printerName) {
  requireGui();
  if (isPdf(printerName)) return PrinterStatus::ready;
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printerName));
  if (info.isNull()) return std::nullopt;
  return printerStatusOf(info.state());
}

std::vector<PaperSize> QtPrinterDriver::getPaperSizes(const std::string& printerName) {
  requireGui();
  std::vector<PaperSize> sizes;
  QList<QPageSize> pageSizes;
  if (isPdf(printerName)) {
    pageSizes = {QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter)};
  } else {
    pageSizes = QPrinterInfo::printerInfo(QString::fromStdString(printerName)).supportedPageSizes();
  }
  for (const QPageSize& p : pageSizes) {
    QSizeF mm = p.size(QPageSize::Millimeter);
    sizes.push_back(PaperSize{p.name().toStdString(), mm.width(), mm.height()});
  }
  return sizes;
}

void QtPrinterDriver::startDocument(const std::string& printerName, PageFormat format) {
  requireGui();
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (isPdf(printerName)) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    lastPdfPath_ = *options_.pdfFolder + "/HalvexLabels-" + std::to_string(++documentCount_) + ".pdf";
    printer_->setOutputFileName(QString::fromStdString(lastPdfPath_));
  } else {
    printer_->setPrinterName(QString::fromStdString(printerName));
  }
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
    painter_.reset();
    printer_.reset();
    throw PrinterDriverException("Starting document failed");
  }
  pagesStarted_ = 0;
  logger_->debug("Printer {Printer}: {Resolution} DPI.", {printerName, std::to_string(printer_->resolution())});
}

void QtPrinterDriver::startPage() {
  if (!painter_) throw PrinterDriverException("Missing device context when calling startPage() during printing");
  if (pagesStarted_++ > 0) printer_->newPage();
}

double QtPrinterDriver::toDevice(double mm) const { return mm * printer_->resolution() / 25.4; }

void QtPrinterDriver::printMultiLineTextWithClipping(const std::vector<std::string>& lines, const Font& font,
                                                     Point topLeft, CommonRectangle clip, double lineSpacingFactor) {
  if (!painter_)
    throw PrinterDriverException("Missing device context when calling printTextWithClipping() during printing");
  QFont qfont(QString::fromStdString(font.fontName));
  qfont.setStyleHint(QFont::TypeWriter);
  qfont.setPointSizeF(font.fontSize);
  painter_->setFont(qfont);
  painter_->setPen(Qt::black);
  QFontMetricsF metrics(qfont, printer_.get());
  painter_->save();
  painter_->setClipRect(QRectF(toDevice(clip.point.x), toDevice(clip.point.y), toDevice(clip.size.width),
                               toDevice(clip.size.height)));
  double y = topLeft.y;
  const double advance = font.fontSize * 25.4 / 72.0 * lineSpacingFactor;
  for (const auto& line : lines) {
    painter_->drawText(QPointF(toDevice(topLeft.x), toDevice(y) + metrics.ascent()), QString::fromStdString(line));
    y += advance;
  }
  painter_->restore();
}

void QtPrinterDriver::endPage() {
  if (!painter_) throw PrinterDriverException("Missing device context when calling endPage() during printing");
}

void QtPrinterDriver::endDocument() {
  if (!painter_) throw PrinterDriverException("Missing device context when calling endDocument() during printing");
  painter_->end();
  painter_.reset();
  printer_.reset();
}

void QtPrinterDriver::abortDocument() {
  if (printer_) printer_->abort();
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
  printer_.reset();
}

void addPrintingService(ioc::ServiceCollection& services, QtPrinterDriver::Options options) {
  auto printer = std::make_shared<LabelPrinter>(std::make_shared<QtPrinterDriver>(std::move(options)));
  services.addTransientFactoryWithDependencies<PrintingServices>([printer](ioc::ServiceProvider& locator) {
    return std::make_shared<PrintingServicesImpl>(printer, locator.get<DeviceProfileRepository>(),
                                                  locator.get<UiProfileRepository>());
  });
}

}  // namespace halvex::manufacturing
