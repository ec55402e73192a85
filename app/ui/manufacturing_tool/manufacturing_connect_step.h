/*
 * Declares the connect step as a cubit holding the progress and a dialog showing the page for it.
 * The usual path is check, gateway, device, connected; an existing connector skips the gateway
 * page, and switching the gateway returns to it. The connector travels inside the state until the
 * dialog passes it to its owner.
 */
#pragma once
#include <functional>
#include <memory>

#include "ui/cubit/safe_cubit.h"
#include "ui/manufacturing_tool/manufacturing_runner_views.h"
#include "ui/usb/usb_discovery_services.h"

namespace halvex::ui {

struct ManufacturingToolConnectDeviceState {
  enum class Kind { checkIfConnectedToUsbGateway, connectToUsbGateway, selectQvDevice, connectedToUsbDevice };
  Kind kind = Kind::checkIfConnectedToUsbGateway;
  // Null while checking or looking for a gateway; set from the gateway's connection and kept
  // through device selection.
  std::shared_ptr<usb::UsbDeviceConnector> connector;
  // Connectors compare by pointer, so two states are equal only if they share the same connector
  // object.
  bool operator==(const ManufacturingToolConnectDeviceState&) const = default;
};

// The connect step: an open gateway, then a device on its bus.
class ManufacturingToolConnectDeviceCubit final : public SafeCubit<ManufacturingToolConnectDeviceState> {
public:
  explicit ManufacturingToolConnectDeviceCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler);
  void checkIfConnectedToUsbGateway();
  void searchQvDevicesOnGatewayIfOpen();
  void onConnectedToUsbGateway(std::shared_ptr<usb::UsbDeviceConnector> connector);
  QCoro::Task<void> onSwitchUsbGateway();
  void onQvDeviceSelected();

private:
  // May be null: the check then leads to gateway discovery, and a switch just returns there.
  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler_;
};

// The connect step's dialog (480 x 630): gateway discovery, then the bus devices under the card of
// the expected entry; automatic runs choose the one matching device by themselves.
class ManufacturingToolConnectDeviceModal final : public ManufacturingStepFrame {
  Q_OBJECT
public:
  ManufacturingToolConnectDeviceModal(ManufacturingRunnerLook look, UsbDiscoveryServices discovery, FileSetup setup,
                                      std::function<void(std::shared_ptr<usb::UsbDeviceConnector>)> onConnected,
                                      std::function<void()> onClose, QWidget* parent = nullptr);
  ~ManufacturingToolConnectDeviceModal() override;
  ManufacturingToolConnectDeviceCubit& cubit() const { return *cubit_; }
  QWidget* page() const { return page_; }

private:
  void render(const ManufacturingToolConnectDeviceState& previous, const ManufacturingToolConnectDeviceState& state);

  ManufacturingRunnerLook look_;
  UsbDiscoveryServices discovery_;
  FileSetup setup_;
  std::function<void(std::shared_ptr<usb::UsbDeviceConnector>)> onConnected_;
  std::function<void()> onClose_;
  std::shared_ptr<ManufacturingToolConnectDeviceCubit> cubit_;
  Subscription subscription_;
  // The body built by the latest render; each state change replaces it, so don't hold on to it.
  QWidget* page_ = nullptr;
  bool handedOver_ = false;
};

}  // namespace halvex::ui
