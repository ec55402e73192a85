#include "application/manufacturing_tool/printing/printing_services.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::manufacturing {

QCoro::Task<LabelProblems> ValidateLabelConfigurationPlaceholdersUseCase::execute() {
  LabelProblems problems;
  for (const auto& content : labelInfo_.config().contents) {
    std::string name = content.deviceProfile;
    auto loadTask = deviceProfiles_->load(name);
    DeviceProfilePtr deviceProfile = co_await std::move(loadTask);
    if (!deviceProfile) {
      problems.push_back(labelProblem<InvalidDeviceProfileException>(name));
      continue;
    }
    for (const auto& line : content.lines)
      for (const auto& value : line.values)
        if (value.type == DataValueType::device && !deviceProfile->getDevicePropertyByName(value.name))
          problems.push_back(labelProblem<DeviceValueDoesNotExistForDeviceProfileException>(value.name, name));
    std::optional<UiProfile> uiProfile;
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
  if (!path) co_return std::nullopt;
  auto loadTask = loadFile(fileServices, *path);
  UploadedLabelConfiguration loaded = co_await std::move(loadTask);
  co_return loaded;
}

QCoro::Task<UploadedLabelConfiguration> PrintingServicesImpl::loadFile(files::FileServices& fileServices, std::string path) {
  using R = UploadedLabelConfiguration;
  auto readTask = fileServices.readFile(path, LabelInfo::kMaxFileSize);
  auto text = co_await std::move(readTask);
  if (text.isError()) co_return R::error({labelProblem<GeneralPrintLabelConfigurationFileException>()});
  auto parsed = LabelInfo::createFromXmlString(*text.successResponse());
  if (parsed.isError()) co_return R::error(*parsed.errorResponse());
  ValidateLabelConfigurationPlaceholdersUseCase check(*parsed.successResponse(), deviceProfiles_, uiProfiles_);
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

Result<std::monostate, PrintingError> PrintingServicesImpl::print(const std::string& printerName,
                                                                  const PrintJobProperties& job,
                                                                  const LabelInfo& labelInfo,
                                                                  const DataPointValueProvider& provider,
                                                                  const std::string& deviceProfile) {
  try {
    printer_->print(printerName, job, labelInfo, provider, deviceProfile);
    return Result<std::monostate, PrintingError>::success(std::monostate{});
  } catch (const PrintingException&) {
    return Result<std::monostate, PrintingError>::error(PrintingError::fromCurrent());
  }
}

}  // namespace halvex::manufacturing
