#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/manufacturing_tool/printing/printer.h"
#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "application/repositories/device_profile_repository.h"
#include "application/services/storage/file_services.h"
#include "shared/exceptions/typed_error.h"
#include "shared/ioc/service_provider.h"
#include "shared/results/result.h"

namespace halvex::manufacturing {

// An uploaded label configuration.
struct PrintLabelConfigurationFile {
  std::string path;
  LabelInfo labelInfo;
  std::string name() const { return files::HalvexFile(path).name(); }
  bool operator==(const PrintLabelConfigurationFile&) const = default;
};

// Checks a label configuration against the device and UI profiles it names.
class ValidateLabelConfigurationPlaceholdersUseCase {
public:
  ValidateLabelConfigurationPlaceholdersUseCase(LabelInfo labelInfo, std::shared_ptr<DeviceProfileRepository> deviceProfiles,
                                                std::shared_ptr<UiProfileRepository> uiProfiles)
      : labelInfo_(std::move(labelInfo)), deviceProfiles_(std::move(deviceProfiles)), uiProfiles_(std::move(uiProfiles)) {}
  QCoro::Task<LabelProblems> execute();

private:
  LabelInfo labelInfo_;
  std::shared_ptr<DeviceProfileRepository> deviceProfiles_;
  std::shared_ptr<UiProfileRepository> uiProfiles_;
};

using PrintingError = TypedError<PrintingException>;
using UploadedLabelConfiguration = Result<PrintLabelConfigurationFile, LabelProblems>;

// The one entry of the screens for label printing.
class PrintingServices {
public:
  virtual ~PrintingServices() = default;
  // Nothing when the picker is cancelled.
  virtual QCoro::Task<std::optional<UploadedLabelConfiguration>> uploadFile(files::FileServices& fileServices) = 0;
  // "" when it cannot be found.
  virtual std::string getDefaultPrinter() = 0;
  // Empty when the printers cannot be listed.
  virtual std::vector<PrinterInfo> enumeratePrinters() = 0;
  // Done when the printer has printed the job; the window goes on meanwhile. The configuration and
  // values are used before the first wait.
  virtual QCoro::Task<Result<std::monostate, PrintingError>> print(std::string printerName, PrintJobProperties job,
                                                                   const LabelInfo& labelInfo,
                                                                   const DataPointValueProvider& provider,
                                                                   std::string deviceProfile, PrintJobWatch watch = {}) = 0;
};

// The printers a list of them shows, asked for each time it opens, so that a printer added while
// the program runs is there; a printer chosen from it keeps that list in the settings.
class FreshPrinterList {
public:
  std::vector<std::string> list(PrintingServices* printing);
  void choose(PrintingSettings& settings, std::string name) const;

private:
  std::optional<std::vector<PrinterInfo>> listed_;
};

class PrintingServicesImpl final : public PrintingServices {
public:
  // Without repositories, a configuration is checked against the locator's.
  explicit PrintingServicesImpl(std::shared_ptr<Printer> printer,
                                std::shared_ptr<DeviceProfileRepository> deviceProfiles = nullptr,
                                std::shared_ptr<UiProfileRepository> uiProfiles = nullptr);
  QCoro::Task<std::optional<UploadedLabelConfiguration>> uploadFile(files::FileServices& fileServices) override;
  std::string getDefaultPrinter() override;
  std::vector<PrinterInfo> enumeratePrinters() override;
  QCoro::Task<Result<std::monostate, PrintingError>> print(std::string printerName, PrintJobProperties job,
                                                           const LabelInfo& labelInfo,
                                                           const DataPointValueProvider& provider,
                                                           std::string deviceProfile, PrintJobWatch watch = {}) override;
  // Reads and checks a configuration file (no picker).
  QCoro::Task<UploadedLabelConfiguration> loadFile(files::FileServices& fileServices, std::string path);

private:
  std::shared_ptr<Printer> printer_;
  std::shared_ptr<DeviceProfileRepository> deviceProfiles_;
  std::shared_ptr<UiProfileRepository> uiProfiles_;
  logging::LoggerPtr logger_;
};

// Every request for PrintingServices gets a new service over the one printer of the program, which
// is made at the first request, not at registration: a program that never prints makes none.
void addPrintingService(ioc::ServiceCollection& services,
                        std::function<std::shared_ptr<PrinterDriverApi>()> makeDriver);

}  // namespace halvex::manufacturing
