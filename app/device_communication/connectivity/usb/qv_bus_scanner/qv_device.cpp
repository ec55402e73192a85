/*
 * Gives the text forms of the scan types and keeps a small table of devices by address in a vector
 * of pairs. Lookups walk the vector, and get() and toList() hand out copies, so changing those
 * leaves the table as it was. Adding a device replaces the entry at its address, which keeps
 * addresses unique.
 */
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_device.h"

#include <algorithm>

namespace halvex::usb {

std::string toString(BaudRate rate) {
  switch (rate) {
    case BaudRate::cbr_1200: return "BaudRate.cbr_1200";
    case BaudRate::cbr_9600: return "BaudRate.cbr_9600";
    case BaudRate::cbr_38400: return "BaudRate.cbr_38400";
  }
  return "BaudRate.unknown";
}

std::string toString(ScanProgress progress) {
  switch (progress) {
    case ScanProgress::start: return "ScanProgress.start";
    case ScanProgress::serialNumberFinished: return "ScanProgress.serialNumberFinished";
    case ScanProgress::deviceTypeFinished: return "ScanProgress.deviceTypeFinished";
  }
  return "ScanProgress.unknown";
}

std::string QvDevice::toString() const {
  // The usb:: qualifier is needed because the member toString() hides the free functions of that
  // name.
  return "QvDevice(addressMode: " + usb::toString(addressMode) + ", name: " + name + ", serialNumber: " + serialNumber +
         ", busCollision: " + (busCollision ? "true" : "false") + ", baudRate: " + usb::toString(baudRate) + ")";
}

std::optional<QvDevice> QvDeviceMap::get(AddressMode address) const {
  for (const auto& [a, d] : entries_)
    if (a == address) return d;
  return std::nullopt;
}

void QvDeviceMap::remove(AddressMode address) {
  // An address without an entry leaves the table unchanged.
  std::erase_if(entries_, [address](const auto& e) { return e.first == address; });
}

void QvDeviceMap::addExistingQvDevice(const QvDevice& device) {
  for (auto& [a, d] : entries_)
    if (a == device.addressMode) {
      // Overwriting in place keeps the entry's position, so a device read again does not move to
      // the end of the list.
      d = device;
      return;
    }
  entries_.emplace_back(device.addressMode, device);
}

bool QvDeviceMap::containsAnyKey(const std::vector<AddressMode>& addresses, BaudRate baudRate) const {
  return std::any_of(addresses.begin(), addresses.end(), [&](AddressMode a) {
    // An address without a device counts as no match, and so does one whose device has another
    // speed.
    auto d = get(a);
    return d && d->baudRate == baudRate;
  });
}

std::vector<QvDevice> QvDeviceMap::toList() const {
  std::vector<QvDevice> list;
  for (const auto& e : entries_) list.push_back(e.second);
  return list;
}

}  // namespace halvex::usb
