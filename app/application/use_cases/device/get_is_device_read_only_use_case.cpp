/*
 * Decides from values already read whether a device refuses writes over NFC. SelectNfcAccessType
 * is asked first, and NFCInterface only when the first is absent; on any other channel the answer
 * is false at once.
 */
#include "application/use_cases/device/get_is_device_read_only_use_case.h"

#include <cmath>

#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// Not-a-number and infinity are turned away before the cast, which has no defined result for them.
// Fractions are cut towards zero, so 1.9 counts as 1.
std::optional<int64_t> integerPart(const DevicePropertyValue& value) {
  const auto* number = std::get_if<NumberPropertyValue>(&value);
  if (!number || !std::isfinite(number->value)) return std::nullopt;
  return static_cast<int64_t>(std::trunc(number->value));
}

}  // namespace

GetIsDeviceReadOnlyUseCaseImpl::GetIsDeviceReadOnlyUseCaseImpl(const DeviceConfiguration& configuration,
                                                               logging::LoggerPtr logger)
    : configuration_(configuration),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("GetIsDeviceReadOnlyUseCaseImpl")) {}

bool GetIsDeviceReadOnlyUseCaseImpl::execute() const {
  if (configuration_.physicalChannel() != PhysicalChannel::nfc) return false;
  static const std::string kReadOnlyLine = "The device is read-only over NFC.";
  // When this data point is present it decides alone: a value other than 1, or one that is not a
  // number, means writable without a look at NFCInterface.
  if (const auto access = configuration_.getValueByPropertyName("SelectNfcAccessType")) {
    const auto number = integerPart(*access);
    const bool readOnly = number && *number == 1;
    if (readOnly) logger_->info(kReadOnlyLine);
    return readOnly;
  }
  const auto nfcInterface = configuration_.getValueByPropertyName("NFCInterface");
  if (!nfcInterface) {
    logger_->debug("Neither SelectNfcAccessType nor NFCInterface datapoint found. Read-only over NFC cannot be checked.");
    return false;
  }
  const auto bits = integerPart(*nfcInterface);
  // Either bit is enough: 0x80, 0x01 and 0x81 are read-only, 0x02 is not.
  const bool readOnly = bits && ((*bits & 0x80) != 0 || (*bits & 0x01) != 0);
  if (readOnly) logger_->info(kReadOnlyLine);
  return readOnly;
}

}  // namespace halvex
