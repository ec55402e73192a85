#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "domain/device/device_version.h"
#include "domain/device/serial_number.h"
#include "halvex_logging/logger.h"

namespace halvex::usb {

// Reads the 7-byte serial number of the device at an address.
class QvSerialNumberReader {
public:
  explicit QvSerialNumberReader(std::shared_ptr<QvBusClient> client);
  // GeneralDeviceCommunicationException "Invalid serial number" when the answer is not 7 bytes.
  QCoro::Task<SerialNumber> read(AddressMode addressMode = AddressMode::pp,
                                 int numOfAttempts = QvBusClient::kDefaultAttempts);

private:
  std::shared_ptr<QvBusClient> client_;
  logging::LoggerPtr logger_;
};

// Reads the data-layout version from data pool 50006.
class DatapoolDeviceVersionReader {
public:
  static constexpr int kDeviceVersionPool = 50006;
  explicit DatapoolDeviceVersionReader(std::shared_ptr<QvBusClient> client);
  QCoro::Task<DeviceVersion> read(AddressMode addressMode);

private:
  std::shared_ptr<QvBusClient> client_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::usb
