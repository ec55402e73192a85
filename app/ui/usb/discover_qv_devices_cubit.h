#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/communication_state/communication_state_repository.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "halvex_logging/logger.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct DiscoverQvDevicesState {
  std::vector<usb::QvDevice> qvDevices;  // sorted by address number, filtered
  std::optional<usb::QvDevice> selectedQvDevice;
  bool isConnectionError = false;
  bool showBusCollisionErrorToast = false;
  bool isExternalQvBusMasterActive = false;
  CommunicationState communicationState = CommunicationState::allowed;
  bool connectingSkipped = false;
  bool lineScanned = false;  // the running scan has looked at the whole line once

  static DiscoverQvDevicesState initial(CommunicationState state);
  bool operator==(const DiscoverQvDevicesState&) const = default;
};

// Scans the bus behind an opened gateway, lists its devices and selects one: the first tap, or the
// only device by itself one second after it is listed alone (at PP, or at any address when asked).
class DiscoverQvDevicesCubit final : public SafeCubit<DiscoverQvDevicesState> {
public:
  struct Dependencies {
    std::shared_ptr<CommunicationStateRepository> communicationState;
    std::shared_ptr<usb::QvBusScannerHandler> scannerHandler;
  };
  struct Options {
    std::optional<std::string> deviceNameFilter;
    std::vector<std::string> excludedSerialNumbers;
    bool autoSelectAnyDevice = false;
    std::chrono::milliseconds autoSelectDelay = std::chrono::seconds(1);
  };
  DiscoverQvDevicesCubit(Dependencies dependencies, std::shared_ptr<usb::UsbDeviceConnector> connector, Options options);
  ~DiscoverQvDevicesCubit() override;

  void startScanningForQvDevices();
  void retryScanForQvDevices();
  QCoro::Task<void> stopScanningForQvDevices();
  // A tap on a row; ignored for collision entries, after a selection, and while the only device
  // waits for its automatic selection.
  void onQvDeviceTapped(const usb::QvDevice& device);
  void onQvDeviceSelected(const usb::QvDevice& device);
  void hideBusCollisionToast();
  bool isGatewayOpen() const { return connector_->isOpen(); }
  const std::shared_ptr<usb::UsbDeviceConnector>& connector() const { return connector_; }
  void close() override;

private:
  void onDevices(const std::vector<usb::QvDevice>& found);
  void onScanError(std::exception_ptr error);
  void onCommunicationState(CommunicationState next);
  bool qualifiesForAutoSelection(const std::vector<usb::QvDevice>& devices) const;
  QCoro::Task<void> selectOnceTheScanHasEnded(usb::QvDevice device);
  template <typename F>
  void update(F&& change) {
    auto next = state();
    change(next);
    emitState(std::move(next));
  }

  Dependencies d_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  Options options_;
  logging::LoggerPtr logger_;
  Subscription communicationSubscription_;
  Subscription passSubscription_;
  // The scan this list started last: the only one it stops (a list put up after it runs its own).
  std::shared_ptr<usb::QvBusScanner> scanner_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool selecting_ = false;
};

}  // namespace halvex::ui
