#pragma once
#include <cstdint>
#include <memory>
#include <variant>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct CheckIfConnectedToUsbDevice {
  bool operator==(const CheckIfConnectedToUsbDevice&) const = default;
};
struct ConnectToUsbGateway {
  bool operator==(const ConnectToUsbGateway&) const = default;
};
// The two states with a connector are new at every emission.
struct SelectQvDevice {
  std::shared_ptr<usb::UsbDeviceConnector> usbDeviceConnector;
  std::uint64_t emission = 0;
  bool operator==(const SelectQvDevice& other) const { return emission == other.emission; }
};
struct ConnectedToUsbDevice {
  std::shared_ptr<usb::UsbDeviceConnector> usbDeviceConnector;
  std::uint64_t emission = 0;
  bool operator==(const ConnectedToUsbDevice& other) const { return emission == other.emission; }
};
using UsbFlowState = std::variant<CheckIfConnectedToUsbDevice, ConnectToUsbGateway, SelectQvDevice, ConnectedToUsbDevice>;

// Leads from no USB connection to a selected bus device. The open gateway and the selected device
// live in the application-wide handler, so a flow opened later goes straight to where it was.
class UsbFlowCubit : public SafeCubit<UsbFlowState>, public std::enable_shared_from_this<UsbFlowCubit> {
public:
  static std::shared_ptr<UsbFlowCubit> create(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler);
  ~UsbFlowCubit() override;

  QCoro::Task<void> checkIfConnectedToUsbDevice();
  void searchQvDevicesOnGatewayIfOpen();
  void onConnectedToUsbGateway(std::shared_ptr<usb::UsbDeviceConnector> connector);
  void onQvDeviceSelected();
  QCoro::Task<void> onSwitchUsbGateway();
  void close() override;

  const std::shared_ptr<usb::UsbDeviceConnectorHandler>& handler() const { return handler_; }

private:
  explicit UsbFlowCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler);
  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler_;
  Subscription subscription_;
};

}  // namespace halvex::ui
