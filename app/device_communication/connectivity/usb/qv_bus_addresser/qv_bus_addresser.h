#pragma once
#include <memory>
#include <optional>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_link.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_device.h"
#include "domain/device/serial_number.h"
#include "halvex_logging/logger.h"

namespace halvex::usb {

// The bus commands that give devices their bus address and find them there.
class QvBusAddresser {
public:
  virtual ~QvBusAddresser() = default;
  virtual QCoro::Task<void> setBaudrate(BaudRate rate) = 0;
  // Broadcasts the address for the device with the serial number; nobody answers.
  virtual QCoro::Task<void> setAddress(SerialNumber serialNumber, AddressMode address) = 0;
  // None when nobody answers. A garbled answer (InvalidCrcException, or no answer after checksum
  // errors) is passed on: someone is there.
  virtual QCoro::Task<std::optional<SerialNumber>> getSerialNumberForAddress(AddressMode address) = 0;
  virtual QCoro::Task<bool> verifyDeviceAddress(SerialNumber serialNumber, AddressMode address) = 0;
  virtual QCoro::Task<QvDevice> getDevice(AddressMode address) = 0;
  virtual QCoro::Task<SerialNumber> getPpxSerial() = 0;
};

class QvBusAddresserImpl final : public QvBusAddresser {
public:
  QvBusAddresserImpl(std::shared_ptr<QvBusClient> client, std::shared_ptr<QvBusLink> link);
  QCoro::Task<void> setBaudrate(BaudRate rate) override;
  QCoro::Task<void> setAddress(SerialNumber serialNumber, AddressMode address) override;
  QCoro::Task<std::optional<SerialNumber>> getSerialNumberForAddress(AddressMode address) override;
  QCoro::Task<bool> verifyDeviceAddress(SerialNumber serialNumber, AddressMode address) override;
  QCoro::Task<QvDevice> getDevice(AddressMode address) override;
  QCoro::Task<SerialNumber> getPpxSerial() override;

  // The six parameters of the address assignment: serial bytes 1-4 and 7, then the bus code.
  static std::vector<uint8_t> setAddressParameters(const SerialNumber& serialNumber, AddressMode address);
  // Sends an address assignment to broadcast and ignores the missing answer.
  static QCoro::Task<void> broadcastAddress(std::shared_ptr<QvBusClient> client, SerialNumber serialNumber,
                                            AddressMode address, logging::LoggerPtr logger);

private:
  std::shared_ptr<QvBusClient> client_;
  std::shared_ptr<QvBusLink> link_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::usb
