#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"

namespace halvex::usb {

// The type name of a device on the bus ("KTR-Actuator", ...).
struct DeviceType {
  std::string name;
  bool operator==(const DeviceType&) const = default;
  // "DeviceType(name: ...)"
  std::string toString() const { return "DeviceType(name: " + name + ")"; }
};

class DeviceTypeReader {
public:
  virtual ~DeviceTypeReader() = default;
  virtual QCoro::Task<DeviceType> read(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                                       int numOfAttempts) const = 0;
};

// The 22-byte type text of data pool 50003; blocks answered with a bus error are left out.
class DatapoolDeviceTypeReader final : public DeviceTypeReader {
public:
  static constexpr int kTypePool = 50003;
  static constexpr int kTypeLength = 22;
  QCoro::Task<DeviceType> read(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                               int numOfAttempts) const override;
};

// The type text at a memory address.
class QvPeekDeviceTypeReader final : public DeviceTypeReader {
public:
  QvPeekDeviceTypeReader(int64_t memoryAddress, int length) : memoryAddress_(memoryAddress), length_(length) {}
  QCoro::Task<DeviceType> read(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                               int numOfAttempts) const override;
  int64_t memoryAddress() const { return memoryAddress_; }
  int length() const { return length_; }

private:
  int64_t memoryAddress_;
  int length_;
};

// A type known without asking the device.
class PredefinedDeviceType final : public DeviceTypeReader {
public:
  explicit PredefinedDeviceType(std::string name = "KTR-Actuator") : name_(std::move(name)) {}
  QCoro::Task<DeviceType> read(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                               int numOfAttempts) const override;

private:
  std::string name_;
};

// Latin-1 text with control characters dropped and blanks trimmed.
std::string deviceTypeText(const std::vector<uint8_t>& bytes);

}  // namespace halvex::usb
