#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_link.h"

namespace halvex::usb {

// A device seen on the bus: its address and speed, its type and serial number once read.
struct QvDevice {
  AddressMode addressMode = AddressMode::pp;
  std::string name;
  std::string serialNumber;
  bool busCollision = false;
  BaudRate baudRate = BaudRate::cbr_38400;

  QvDevice copyWith(std::optional<std::string> newName, std::optional<std::string> newSerialNumber,
                    std::optional<bool> newBusCollision) const {
    QvDevice d = *this;
    if (newName) d.name = std::move(*newName);
    if (newSerialNumber) d.serialNumber = std::move(*newSerialNumber);
    if (newBusCollision) d.busCollision = *newBusCollision;
    return d;
  }
  bool operator==(const QvDevice&) const = default;
  // "QvDevice(addressMode: ..., name: ..., serialNumber: ..., busCollision: ..., baudRate: ...)"
  std::string toString() const;
};

struct QvDeviceChangeNotification {
  bool found = false;  // a device is present at that address
  QvDevice device;
  bool operator==(const QvDeviceChangeNotification&) const = default;
};

enum class AddressSpace { pp, qv, onEventSerial };
enum class ScanProgress { start, serialNumberFinished, deviceTypeFinished };
// Stored in the settings by value.
enum class ScanMode { ppAndQv = 0, ppOnly = 1 };

std::string toString(BaudRate rate);
std::string toString(ScanProgress progress);

// Devices by address, in the order they were first found.
class QvDeviceMap {
public:
  void clear() { entries_.clear(); }
  std::optional<QvDevice> get(AddressMode address) const;
  void remove(AddressMode address);
  // Puts the device under its own address, replacing what was there.
  void addExistingQvDevice(const QvDevice& device);
  // True when one of the addresses holds a device of that speed.
  bool containsAnyKey(const std::vector<AddressMode>& addresses, BaudRate baudRate) const;
  std::vector<QvDevice> toList() const;

private:
  std::vector<std::pair<AddressMode, QvDevice>> entries_;
};

}  // namespace halvex::usb
