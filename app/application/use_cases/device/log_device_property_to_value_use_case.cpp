#include "application/use_cases/device/log_device_property_to_value_use_case.h"

namespace halvex {

void LogDevicePropertyToValueUseCase::execute() const {
  std::string ordinary, privateLines;
  for (const auto& [property, value] : values_) {
    if (property.name == "NfcSecurityIdentificationCode" || property.name == "NfcChipIdentification") continue;
    auto& target = property.privacy ? privateLines : ordinary;
    target += (target.empty() ? "" : "\n") + property.name + ": " + toString(value);
  }
  if (!ordinary.empty()) logger_->info("Device configuration: {{\n{DeviceConfiguration}\n}}", {ordinary});
  if (!privateLines.empty()) logger_->debug("Device configuration: {{\n{DeviceConfiguration}\n}}", {privateLines});
}

}  // namespace halvex
