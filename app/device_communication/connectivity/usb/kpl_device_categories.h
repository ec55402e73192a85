#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus_scanner/device_type_readers.h"
#include "domain/device/serial_number.h"

namespace halvex::usb {

// A category of configurable actuators: recognised by its serial number alone, it has a fixed
// device profile (also its UI profile name) and a way to read its type.
struct KplDeviceCategory {
  std::string name;           // "ddvProfileActuator", ...
  std::string deviceProfile;  // "PROFILE_DDV_01_000001", "KCAT_1", ...
  std::function<bool(const SerialNumber&)> matches;
  std::shared_ptr<const DeviceTypeReader> deviceTypeReader;

  QCoro::Task<DeviceType> readDeviceType(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                                         int numOfAttempts) const {
    return deviceTypeReader->read(std::move(client), addressMode, numOfAttempts);
  }
};

namespace KplDeviceCategories {
// The seven categories in the order they are tried.
const std::vector<KplDeviceCategory>& all();
// The first category that accepts the serial number.
std::optional<KplDeviceCategory> getCategory(const SerialNumber& serialNumber);
// True when a category loads a profile of exactly this name.
bool isKplDeviceProfile(const std::string& deviceProfileName);
}  // namespace KplDeviceCategories

}  // namespace halvex::usb
