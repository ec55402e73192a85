/*
 * Reads and writes the data points of one device over the bus, with a validator filtering each
 * request before the batch accessor carries it out. A read is followed by an update check and an
 * ordinary write by a powered update, both running through the same batch accessor. A write that
 * includes the bus address takes its own path, because the address in use here and in the batch
 * accessor has to follow the device once the write has succeeded.
 */
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"

#include <cmath>
#include <sstream>

#include "device_communication/connectivity/usb/usb_device/mock_device_powered_update_use_case.h"
#include "device_communication/connectivity/usb/usb_device/mock_device_update_check_use_case.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "device_communication/device/powered_arguments_validator.h"

namespace halvex::usb {
namespace {

QvBatchPropertyReader::Options batchOptions(BaudRate baudRate, const UiProfile& uiProfile,
                                            const UsbHalvexDevice::Links& links) {
  return {baudRate, uiProfile.qvLoginSupport(), links.isCancelled, links.decoder, nullptr};
}

// "3.0": the address value as a real number.
std::string realText(double v) {
  // The stream drops a zero fraction, so 3 prints as "3" and gets ".0" appended, while 2.5 or
  // 1e+20 already shows a point or exponent and stays as it is.
  std::ostringstream out;
  out << v;
  auto text = out.str();
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

// The batch accessor is built from metadata_, uiProfile_ and links_, not from the parameters,
// which have been moved from by then. Those members must therefore stay declared ahead of batch_
// in the class.
UsbHalvexDevice::UsbHalvexDevice(AddressMode addressMode, BaudRate baudRate, DeviceProfilePtr deviceProfile,
                                 std::shared_ptr<QvBusClient> client, PhysicalChannel physicalChannel,
                                 UiProfile uiProfile, DeviceMetadataPtr metadata, Links links)
    : addressMode_(addressMode),
      deviceProfile_(std::move(deviceProfile)),
      physicalChannel_(physicalChannel),
      uiProfile_(std::move(uiProfile)),
      metadata_(std::move(metadata)),
      links_(std::move(links)),
      batch_(std::move(client), addressMode, metadata_->serialNumber(), batchOptions(baudRate, uiProfile_, links_)) {}

// The batch accessor keeps its own copy of the address, so both are changed together before the
// listener, which may be unset, is told.
void UsbHalvexDevice::setAddressMode(AddressMode addressMode) {
  addressMode_ = addressMode;
  batch_.setAddressMode(addressMode);
  if (links_.onAddressModeChanged) links_.onAddressModeChanged(addressMode);
}

QCoro::Task<DeviceConfiguration> UsbHalvexDevice::readConfiguration(std::vector<DeviceProperty> properties) {
  PoweredReadArgumentsValidator validator(std::move(properties), deviceProfile_, physicalChannel_);
  validator.validate();
  auto values = co_await batch_.read(validator.filteredPropertiesToReadOrWrite());
  MockDeviceUpdateCheckUseCase updateCheck(deviceProfile_, batch_, batch_);
  // Runs only after the requested values have been read, so a failed read throws before the check
  // starts.
  co_await updateCheck.execute();
  co_return DeviceConfiguration(metadata_, deviceProfile_, physicalChannel_, std::move(values));
}

QCoro::Task<PropertyToValueMap> UsbHalvexDevice::writeConfiguration(PropertyToValueMap values) {
  PoweredWriteArgumentsValidator validator(deviceProfile_, physicalChannel_, values);
  validator.validate();
  auto filtered = validator.filteredDevicePropertyValuesToWrite();
  auto addressProperty = deviceProfile_->getDevicePropertyByName(kQvAddressProperty);
  if (!addressProperty || !filtered.contains(*addressProperty)) {
    co_await batch_.write(filtered);
    MockDevicePoweredUpdateUseCase poweredUpdate(deviceProfile_, physicalChannel_, batch_);
    co_await poweredUpdate.execute();
    co_return filtered;
  }
  // The bus address goes last, and only a value that names an address is written at all; the
  // device then answers at its new address, so no restart is triggered on this path.
  PropertyToValueMap ordered;
  // Copies everything but the address, which is appended below once it has been checked. An
  // address value that is not a number is left out of both the write and the returned map.
  for (const auto& [property, value] : filtered)
    if (property.name != kQvAddressProperty) ordered.set(property, value);
  std::optional<AddressMode> newAddress;
  const auto addressValue = *filtered.get(*addressProperty);
  if (const auto* number = std::get_if<NumberPropertyValue>(&addressValue)) {
    newAddress = addressModeOfValue(*deviceProfile_, addressValue);
    // Thrown before the batch write, so a bad address leaves the other values unwritten too.
    if (!newAddress) throw GeneralUsbDeviceCommunicationException("Invalid QV address value " + realText(number->value) + ".");
    ordered.set(*addressProperty, *number);
  }
  co_await batch_.write(ordered);
  // The write itself still goes to the old address, and the switch follows only if it did not
  // throw. On the service plug the current address mode is kept.
  if (newAddress && physicalChannel_ != PhysicalChannel::servicePlug) setAddressMode(*newAddress);
  co_return ordered;
}

std::optional<AddressMode> addressModeOfValue(const DeviceProfile& profile, const DevicePropertyValue& value) {
  const auto* number = std::get_if<NumberPropertyValue>(&value);
  if (!number || !profile.getDevicePropertyByName(UsbHalvexDevice::kQvAddressProperty)) return std::nullopt;
  const double v = number->value;
  // Beyond 2^53 no double is a distinct whole number an address value could be.
  if (!std::isfinite(v) || std::floor(v) != v || std::abs(v) > 9007199254740992.0) return std::nullopt;
  // The checks above make the cast well defined, as NaN, infinities and fractions such as 3.5 have
  // already returned none.
  return getFromPossibleValues(static_cast<int64_t>(v), profile.qvAddressPossibleValues());
}

}  // namespace halvex::usb
