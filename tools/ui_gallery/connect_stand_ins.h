#pragma once
#include <memory>
#include <vector>

#include "application/communication_state/communication_state_repository.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"

// Stand-ins of the USB services for the connection screens' shots: nothing reaches a bus, the
// shots set the screens' states themselves.
namespace halvex::stand_ins {

class CommunicationAllowed final : public CommunicationStateRepository {
public:
  CommunicationState communicationState() const override { return CommunicationState::allowed; }
  Stream<CommunicationState> communicationStateStream() const override { return subject_.stream(); }

private:
  BroadcastSubject<CommunicationState> subject_;
};

class NoGateways final : public usb::UsbGatewayScanner {
public:
  Stream<usb::UsbGatewayChangeNotification> notifyChanges(std::vector<usb::UsbGatewayType>) override {
    return changes.stream();
  }
  BroadcastSubject<usb::UsbGatewayChangeNotification> changes;
};

class NoBusScan final : public usb::QvBusScannerHandler {
public:
  QCoro::Task<void> scan(std::shared_ptr<usb::QvBusScanner>, DevicesCallback, ErrorCallback) override { co_return; }
  QCoro::Task<void> scanOnEventSerial(std::shared_ptr<usb::QvBusScanner>, ErrorCallback, DeviceCallback) override {
    co_return;
  }
  void stopScanningAddresses() override {}
  void stopScanningOnEvent() override {}
  void pauseScanning() override {}
  void resumeScanning() override {}
  QCoro::Task<void> updateScanParameters() override { co_return; }
  std::vector<usb::QvDevice> devices() const override { return {}; }
};

// A connector handler that never opens anything.
inline std::shared_ptr<usb::UsbDeviceConnectorHandler> closedConnectorHandler() {
  return std::make_shared<usb::UsbDeviceConnectorHandler>(
      [](usb::UsbGateway gateway, std::function<void()> onClosed) {
        return std::make_shared<usb::UsbDeviceConnector>(std::make_shared<usb::YknSerialChannelWrapper>(std::move(gateway)),
                                                         usb::UsbDeviceConnector::Dependencies{}, std::move(onClosed));
      },
      nullptr);
}

// A connector on a gateway that is not open: screens show its name.
inline std::shared_ptr<usb::UsbDeviceConnector> unopenedConnector(const std::string& name) {
  return std::make_shared<usb::UsbDeviceConnector>(
      std::make_shared<usb::YknSerialChannelWrapper>(usb::UsbGateway{"/dev/ttyUSB0", name, "A10KZ3QB"}),
      usb::UsbDeviceConnector::Dependencies{}, [] {});
}

}  // namespace halvex::stand_ins
