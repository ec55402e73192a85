#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_device.h"
#include "halvex_logging/logger.h"

namespace halvex::usb {

// One address of a scan pass at one speed. numOfAttempts is raised by the scanner handler for
// addresses where a device was found.
class QvBusScannerStrategyStep {
public:
  enum class Kind { pp, qv, onEventSerial };
  QvBusScannerStrategyStep(Kind kind, AddressMode address, BaudRate baudRate, bool stopIfDevicesOnProtocolExist);
  virtual ~QvBusScannerStrategyStep() = default;

  static std::shared_ptr<QvBusScannerStrategyStep> pp(BaudRate baudRate, bool stopIfDevicesOnProtocolExist);
  static std::shared_ptr<QvBusScannerStrategyStep> qv(AddressMode address, BaudRate baudRate,
                                                      bool stopIfDevicesOnProtocolExist);
  static std::shared_ptr<QvBusScannerStrategyStep> onEventSerial(BaudRate baudRate);

  Kind kind() const { return kind_; }
  AddressMode address() const { return address_; }
  BaudRate baudRate() const { return baudRate_; }
  bool stopIfDevicesOnProtocolExist() const { return stopIfDevicesOnProtocolExist_; }
  int numOfAttempts() const { return numOfAttempts_; }
  void setNumOfAttempts(int attempts) { numOfAttempts_ = attempts; }
  const std::string& scanStartMsg() const { return scanStartMsg_; }
  void setLogger(logging::LoggerPtr logger) { logger_ = std::move(logger); }

  // Reads the device at the step's address; missing devices, collisions and checksum trouble
  // become notifications, other failures end the scan.
  QCoro::Task<QvDeviceChangeNotification> scan(std::shared_ptr<QvBusClient> client) const;

private:
  QCoro::Task<QvDeviceChangeNotification> scanAddress(std::shared_ptr<QvBusClient> client) const;
  QCoro::Task<QvDeviceChangeNotification> scanOnEvent(std::shared_ptr<QvBusClient> client) const;

  Kind kind_;
  AddressMode address_;
  BaudRate baudRate_;
  bool stopIfDevicesOnProtocolExist_;
  int numOfAttempts_ = 1;
  std::string scanStartMsg_;
  logging::LoggerPtr logger_;
};

struct QvBusScannerStrategy {
  std::vector<std::shared_ptr<QvBusScannerStrategyStep>> steps;
  int waitTime = 10;  // seconds between two passes
};

}  // namespace halvex::usb
