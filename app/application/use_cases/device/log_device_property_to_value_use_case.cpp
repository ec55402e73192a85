/*
 * Gathers the values into two texts and writes each as one log message, so a configuration stays
 * together in the log; an empty text is not logged.
 */
#include "application/use_cases/device/log_device_property_to_value_use_case.h"

namespace halvex {

void LogDevicePropertyToValueUseCase::execute() const {
  std::string privateLines, ordinary;
  for (const auto& [property, value] : values_) {
    if (property.name == "NfcSecurityIdentificationCode" || property.name == "NfcChipIdentification") continue;
    // A private data point that does go to the cloud lands in the debug text, still by name only.
    auto& target = (!property.sendToCloud && property.privacy) ? privateLines : ordinary;
    const std::string line = property.privacy ? property.name : property.name + ": " + toString(value);
    target += (target.empty() ? "" : "\n") + line;
  }
  if (!privateLines.empty()) logger_->info("Device configuration: {{\n{DeviceConfiguration}\n}}", {privateLines});
  if (!ordinary.empty()) logger_->debug("Device configuration: {{\n{DeviceConfiguration}\n}}", {ordinary});
}

}  // namespace halvex
