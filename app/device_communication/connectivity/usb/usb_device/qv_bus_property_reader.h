#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "domain/device/serial_number.h"
#include "domain/profiles/device_profile/device_property.h"
#include "halvex_logging/logger.h"

namespace halvex::usb {

// Turns the bytes read for a data point into its value.
using PropertyValueDecoder = std::function<DevicePropertyValue(const std::vector<uint8_t>&, const DeviceProperty&)>;

// Data points flagged privacy-relevant and those whose values identify a device to the cloud:
// their bytes never reach a log line, only their names.
bool isConfidentialProperty(const DeviceProperty& property);

// Reads and writes data points kept in numbered data pools of the device.
class QvSlavePoolAccess {
public:
  QvSlavePoolAccess(std::shared_ptr<QvBusClient> client, AddressMode addressMode, PropertyValueDecoder decoder);
  QCoro::Task<DevicePropertyValue> read(DeviceProperty property);
  QCoro::Task<void> write(DeviceProperty property, DevicePropertyValue value);

private:
  std::shared_ptr<QvBusClient> client_;
  AddressMode addressMode_;
  PropertyValueDecoder decoder_;
  logging::LoggerPtr logger_;
};

// Reads and writes data points with one bus operation each (with memory peeks and pokes and the
// bus address as special cases).
class QvSlaveDevice {
public:
  QvSlaveDevice(std::shared_ptr<QvBusClient> client, AddressMode addressMode, SerialNumber serialNumber,
                PropertyValueDecoder decoder);
  QCoro::Task<DevicePropertyValue> read(DeviceProperty property);
  QCoro::Task<void> write(DeviceProperty property, DevicePropertyValue value);

private:
  std::shared_ptr<QvBusClient> client_;
  AddressMode addressMode_;
  SerialNumber serialNumber_;
  PropertyValueDecoder decoder_;
  logging::LoggerPtr logger_;
};

// Picks the access path of a data point: its pool when it has one, else its bus operation.
class QvBusPropertyReader {
public:
  static std::shared_ptr<QvBusPropertyReader> fromQvBusClient(std::shared_ptr<QvBusClient> client,
                                                              AddressMode addressMode, SerialNumber serialNumber,
                                                              PropertyValueDecoder decoder);
  QvBusPropertyReader(QvSlavePoolAccess pool, QvSlaveDevice device) : pool_(std::move(pool)), device_(std::move(device)) {}
  QCoro::Task<DevicePropertyValue> read(DeviceProperty property);
  QCoro::Task<void> write(DeviceProperty property, DevicePropertyValue value);

private:
  QvSlavePoolAccess pool_;
  QvSlaveDevice device_;
};

// The option value of the bus-address data point for the bus code a device answered with.
int64_t addressModeValueForRead(const DeviceProperty& property, uint8_t busCodeRead);
// The address the option value selected for the bus-address data point stands for.
AddressMode addressModeForSelectedValue(const DeviceProperty& property, int64_t selectedValue);

}  // namespace halvex::usb
