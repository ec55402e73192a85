/*
 * Loads label configurations, lists printers and prints, turning expected failures into results
 * the screens can show. An uploaded file is read, parsed and checked against the device and UI
 * profiles it names, and the first of these stages to fail decides the error returned. Printing
 * passes through to the shared Printer, with a PrintingException turned into an error result.
 * Registration builds a new service per request over one printer that is made on first use.
 */
#include "application/manufacturing_tool/printing/printing_services.h"

#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::manufacturing {

// Problems are gathered over all contents instead of stopping at the first, so one upload shows
// the user everything that was found.
QCoro::Task<LabelProblems> ValidateLabelConfigurationPlaceholdersUseCase::execute() {
  LabelProblems problems;
  for (const auto& content : labelInfo_.config().contents) {
    std::string name = content.deviceProfile;
    auto loadTask = deviceProfiles_->load(name);
    DeviceProfilePtr deviceProfile = co_await std::move(loadTask);
    if (!deviceProfile) {
      problems.push_back(labelProblem<InvalidDeviceProfileException>(name));
      // Without a device profile there is nothing to check the values against, and the UI profile
      // needs it to load, so the next content is taken.
      continue;
    }
    // Device values are checked before the UI profile is loaded, so their problems are reported
    // even when that load fails.
    for (const auto& line : content.lines)
      for (const auto& value : line.values)
        if (value.type == DataValueType::device && !deviceProfile->getDevicePropertyByName(value.name))
          problems.push_back(labelProblem<DeviceValueDoesNotExistForDeviceProfileException>(value.name, name));
    std::optional<UiProfile> uiProfile;
    // A load that throws leaves uiProfile empty, which the test below turns into one problem for
    // this content; the remaining contents are still checked.
    try {
      auto uiTask = uiProfiles_->load(deviceProfile, name);
      uiProfile = co_await std::move(uiTask);
    } catch (const std::exception&) {
    }
    if (!uiProfile) {
      problems.push_back(labelProblem<InvalidUiProfileException>(name));
      continue;
    }
    for (const auto& line : content.lines) {
      for (const auto& value : line.values) {
        if (value.type != DataValueType::display) continue;
        bool found = false;
        for (const auto& p : uiProfile->parameters()) found = found || p.name == value.name;
        if (!found) problems.push_back(labelProblem<DisplayValueDoesNotExistForDeviceProfileException>(value.name, name));
      }
    }
  }
  co_return problems;
}

PrintingServicesImpl::PrintingServicesImpl(std::shared_ptr<Printer> printer,
                                           std::shared_ptr<DeviceProfileRepository> deviceProfiles,
                                           std::shared_ptr<UiProfileRepository> uiProfiles)
    : printer_(std::move(printer)), deviceProfiles_(std::move(deviceProfiles)), uiProfiles_(std::move(uiProfiles)),
      logger_(logging::LoggerFactoryInstance::getLogger<PrintingServicesImpl>()) {}

QCoro::Task<std::optional<UploadedLabelConfiguration>> PrintingServicesImpl::uploadFile(files::FileServices& fileServices) {
  std::vector<std::string> extensions{"hplcf"};
  auto pickTask = fileServices.pickFile(extensions);
  std::optional<std::string> path = co_await std::move(pickTask);
  // A cancelled picker gives an empty optional, which is distinct from an error result for a file
  // that was picked and refused.
  if (!path) co_return std::nullopt;
  auto loadTask = loadFile(fileServices, *path);
  UploadedLabelConfiguration loaded = co_await std::move(loadTask);
  co_return loaded;
}

QCoro::Task<UploadedLabelConfiguration> PrintingServicesImpl::loadFile(files::FileServices& fileServices, std::string path) {
  using R = UploadedLabelConfiguration;
  auto readTask = fileServices.readFile(path, LabelInfo::kMaxFileSize);
  auto text = co_await std::move(readTask);
  // The reader's own error is not passed on: a file that cannot be read gives the one general
  // problem.
  if (text.isError()) co_return R::error({labelProblem<GeneralPrintLabelConfigurationFileException>()});
  auto parsed = LabelInfo::createFromXmlString(*text.successResponse());
  if (parsed.isError()) co_return R::error(*parsed.errorResponse());
  // The locator is fetched unless both repositories were given. The conditionals below use it just
  // for a missing one, so the null pointer is not dereferenced.
  const auto locator = deviceProfiles_ && uiProfiles_ ? nullptr : ioc::serviceLocator();
  ValidateLabelConfigurationPlaceholdersUseCase check(
      *parsed.successResponse(), deviceProfiles_ ? deviceProfiles_ : locator->get<DeviceProfileRepository>(),
      uiProfiles_ ? uiProfiles_ : locator->get<UiProfileRepository>());
  // check is a local of this coroutine, so it outlives the task, which works on its members across
  // waits.
  auto checkTask = check.execute();
  LabelProblems problems = co_await std::move(checkTask);
  if (!problems.empty()) co_return R::error(problems);
  co_return R::success(PrintLabelConfigurationFile{path, *parsed.successResponse()});
}

std::string PrintingServicesImpl::getDefaultPrinter() {
  try {
    return printer_->getDefaultPrinter();
  } catch (const PrintLabelException& e) {
    logger_->warning("Getting default printer failed. Exception message \"{Message}\".", {e.message().value_or("")});
    return {};
  }
}

std::vector<PrinterInfo> PrintingServicesImpl::enumeratePrinters() {
  try {
    return printer_->enumeratePrinters(false);
  } catch (const PrintLabelException& e) {
    logger_->warning("Printer enumeration failed. Exception message \"{Message}\".", {e.message().value_or("")});
    return {};
  }
}

QCoro::Task<Result<std::monostate, PrintingError>> PrintingServicesImpl::print(
    std::string printerName, PrintJobProperties job, const LabelInfo& labelInfo, const DataPointValueProvider& provider,
    std::string deviceProfile, PrintJobWatch watch) {
  using R = Result<std::monostate, PrintingError>;
  std::optional<PrintingError> failure;
  try {
    auto printing = printer_->print(std::move(printerName), job, labelInfo, provider, std::move(deviceProfile),
                                    std::move(watch));
    co_await std::move(printing);
  } catch (const PrintingException&) {
    // The error is built inside the handler, while the exception is still the current one;
    // exceptions of other types leave through the task.
    failure = PrintingError::fromCurrent();
  }
  if (failure) co_return R::error(std::move(*failure));
  co_return R::success(std::monostate{});
}

std::vector<std::string> FreshPrinterList::list(PrintingServices* printing) {
  // A null service also counts as a listing, an empty one, and choose() will then store that empty
  // list.
  listed_ = printing ? printing->enumeratePrinters() : std::vector<PrinterInfo>{};
  std::vector<std::string> names;
  for (const auto& p : *listed_) names.push_back(p.name);
  return names;
}

void FreshPrinterList::choose(PrintingSettings& settings, std::string name) const {
  settings.selectedPrinter = std::move(name);
  // Before the first list() the settings keep the printers they already had.
  if (listed_) settings.printerInfos = *listed_;
}

void addPrintingService(ioc::ServiceCollection& services,
                        std::function<std::shared_ptr<PrinterDriverApi>()> makeDriver) {
  struct OnePrinter {
    std::function<std::shared_ptr<PrinterDriverApi>()> makeDriver;
    std::shared_ptr<Printer> printer;
  };
  // The factory holds this state by shared pointer, so copies of the factory still share one
  // printer.
  auto one = std::make_shared<OnePrinter>(OnePrinter{std::move(makeDriver), nullptr});
  services.addTransientFactory<PrintingServices>([one] {
    // If making the driver throws, printer stays null and the next request tries again.
    if (!one->printer) one->printer = std::make_shared<LabelPrinter>(one->makeDriver());
    return std::make_shared<PrintingServicesImpl>(one->printer);
  });
}

}  // namespace halvex::manufacturing
