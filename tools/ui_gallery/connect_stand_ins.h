/*
 * Answers the USB services' calls at once, with fixed values or with nothing, so that connection
 * screens can be built without hardware. The coroutines finish without awaiting anything, the
 * results they report are successes, and the callbacks handed to a scan are dropped. Where a
 * subject is public, whoever holds the object can emit on it to play a change to the screen. The
 * two functions at the end build real connector types on a described gateway and leave them
 * unopened.
 */
#pragma once
#include <memory>
#include <vector>

#include "application/communication_state/communication_state_repository.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/connectivity/usb/usb_gateway_scanner.h"

// Stand-ins of the USB services for the connection screens' shots: nothing reaches a bus, the
// shots set the screens' states themselves.
namespace halvex::stand_ins {

// Communication is allowed from the start and stays so: the subject is private and nothing emits
// on it, so subscribers hear of no change.
class CommunicationAllowed final : public CommunicationStateRepository {
public:
  CommunicationState communicationState() const override { return CommunicationState::allowed; }
  Stream<CommunicationState> communicationStateStream() const override { return subject_.stream(); }

private:
  BroadcastSubject<CommunicationState> subject_;
};

class NoGateways final : public usb::UsbGatewayScanner {
public:
  // The requested gateway types are ignored, and all callers get the same stream.
  Stream<usb::UsbGatewayChangeNotification> notifyChanges(std::vector<usb::UsbGatewayType>) override {
    return changes.stream();
  }
  BroadcastSubject<usb::UsbGatewayChangeNotification> changes;
};

// Neither callback is called, so a screen that waits for a device or an error from a scan stays as
// it is. The device list is empty to match.
class NoBusScan final : public usb::QvBusScannerHandler {
public:
  QCoro::Task<void> scan(std::shared_ptr<usb::QvBusScanner>, DevicesCallback, ErrorCallback) override { co_return; }
  QCoro::Task<void> scanOnEventSerial(std::shared_ptr<usb::QvBusScanner>, ErrorCallback, DeviceCallback) override {
    co_return;
  }
  void stopScanningAddresses() override {}
  void stopScanningAddressesOf(const std::shared_ptr<usb::QvBusScanner>&) override {}
  void stopScanningOnEvent() override {}
  QCoro::Task<void> scanEnded() override { co_return; }
  void pauseScanning() override {}
  void resumeScanning() override {}
  QCoro::Task<void> updateScanParameters() override { co_return; }
  std::vector<usb::QvDevice> devices() const override { return {}; }
  // A default-made stream, with no subject behind it on which a pass could be played.
  Stream<usb::QvBusPass> passes() const override { return {}; }
};

class NoAddressing final : public usb::QvBusAddresserHandler {
public:
  QCoro::Task<Result<usb::DeviceType, DeviceCommunicationError>> setAddress(usb::AddressMode,
                                                                            std::shared_ptr<usb::QvBusAddresser>,
                                                                            SerialNumber) override {
    // Reports success with a value-initialised device type, which tells nothing about a real
    // device.
    co_return Result<usb::DeviceType, DeviceCommunicationError>::success(usb::DeviceType{});
  }
  QCoro::Task<Result<std::optional<usb::QvDevice>, DeviceCommunicationError>> getDevice(
      usb::AddressMode, std::shared_ptr<usb::QvBusAddresser>) override {
    // An empty optional inside a success means that no device was found, which is different from a
    // communication error.
    co_return Result<std::optional<usb::QvDevice>, DeviceCommunicationError>::success(std::nullopt);
  }
  QCoro::Task<Result<std::optional<usb::QvDevice>, DeviceCommunicationError>> setNextPPXAddress(
      usb::AddressMode, std::shared_ptr<usb::QvBusAddresser>) override {
    co_return Result<std::optional<usb::QvDevice>, DeviceCommunicationError>::success(std::nullopt);
  }
  QCoro::Task<Result<bool, DeviceCommunicationError>> deAddress(std::shared_ptr<usb::QvBusAddresser>, SerialNumber,
                                                                std::optional<usb::AddressMode>) override {
    co_return Result<bool, DeviceCommunicationError>::success(true);
  }
};

// The setters discard their argument and emit nothing: after setQvBusScannerWaitTime(5) the getter
// still returns 10. To show a changed setting, emit on modes or waits.
class ScanSettings final : public usb::QvChannelConfigurationService {
public:
  QCoro::Task<usb::ScanMode> getQvBusScannerMode() override { co_return usb::ScanMode::ppAndQv; }
  Stream<usb::ScanMode> getQvBusScannerModeStream() override { return modes.stream(); }
  QCoro::Task<void> setQvBusScannerMode(usb::ScanMode) override { co_return; }
  QCoro::Task<int> getQvBusScannerWaitTime() override { co_return 10; }
  Stream<int> getQvBusScannerWaitTimeStream() override { return waits.stream(); }
  QCoro::Task<void> setQvBusScannerWaitTime(int) override { co_return; }
  BroadcastSubject<usb::ScanMode> modes;
  BroadcastSubject<int> waits;
};

// A connector handler that never opens anything.
inline std::shared_ptr<usb::UsbDeviceConnectorHandler> closedConnectorHandler() {
  // The handler calls this factory when it needs a connector. The gateway moves into the channel
  // wrapper, and onClosed is passed on, so the handler can still be told of a closing.
  return std::make_shared<usb::UsbDeviceConnectorHandler>(
      [](usb::UsbGateway gateway, std::function<void()> onClosed) {
        return std::make_shared<usb::UsbDeviceConnector>(std::make_shared<usb::YknSerialChannelWrapper>(std::move(gateway)),
                                                         usb::UsbDeviceConnector::Dependencies{}, std::move(onClosed));
      },
      nullptr);
}

// A connector on a gateway that is not open: screens show its name.
inline std::shared_ptr<usb::UsbDeviceConnector> unopenedConnector(const std::string& name) {
  // Only the name varies between shots. The connector gets empty dependencies and a close callback
  // that does nothing, so it is fit for display and not for communication.
  return std::make_shared<usb::UsbDeviceConnector>(
      std::make_shared<usb::YknSerialChannelWrapper>(usb::UsbGateway{"/dev/ttyUSB0", name, "A10KZ3QB"}),
      usb::UsbDeviceConnector::Dependencies{}, [] {});
}

}  // namespace halvex::stand_ins
