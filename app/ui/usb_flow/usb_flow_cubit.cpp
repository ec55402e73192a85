/*
 * Moves the USB connection flow between four states: a first check, gateway discovery, bus device
 * selection and connected. The opening check reads the handler once and jumps to the state that
 * fits; after that the discovery screens report their progress, and a null connector on the
 * handler's stream returns the flow to discovery.
 */
#include "ui/usb_flow/usb_flow_cubit.h"

#include "ui/read_flow/read_flow_state.h"

namespace halvex::ui {

std::shared_ptr<UsbFlowCubit> UsbFlowCubit::create(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler) {
  std::shared_ptr<UsbFlowCubit> cubit(new UsbFlowCubit(std::move(handler)));
  // The cubit holds this subscription itself, so the listener takes a weak pointer; a shared one
  // would form a cycle and keep the cubit alive.
  std::weak_ptr<UsbFlowCubit> weak = cubit;
  cubit->subscription_ = cubit->handler_->deviceConnectorStream().listen(
      [weak](const std::shared_ptr<usb::UsbDeviceConnector>& connector) {
        auto self = weak.lock();
        // A closed or lost connection brings the flow back to gateway discovery, from any state.
        if (self && !connector) self->emitState(ConnectToUsbGateway{});
      });
  return cubit;
}

UsbFlowCubit::UsbFlowCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler)
    : SafeCubit<UsbFlowState>(CheckIfConnectedToUsbDevice{}), handler_(std::move(handler)) {}

UsbFlowCubit::~UsbFlowCubit() { subscription_.cancel(); }

QCoro::Task<void> UsbFlowCubit::checkIfConnectedToUsbDevice() {
  // Only the opening state may be checked, so a late or repeated call can't throw back a flow that
  // has moved on.
  if (!std::holds_alternative<CheckIfConnectedToUsbDevice>(state())) co_return;
  const auto& connector = handler_->deviceConnector();
  if (!connector || !handler_->isOpen()) {
    emitState(ConnectToUsbGateway{});
  } else if (!connector->qvDevice()) {
    emitState(SelectQvDevice{connector, nextFlowEmission()});
  } else {
    emitState(ConnectedToUsbDevice{connector, nextFlowEmission()});
  }
}

void UsbFlowCubit::searchQvDevicesOnGatewayIfOpen() {
  if (handler_->isOpen() && handler_->deviceConnector()) onConnectedToUsbGateway(handler_->deviceConnector());
}

void UsbFlowCubit::onConnectedToUsbGateway(std::shared_ptr<usb::UsbDeviceConnector> connector) {
  emitState(SelectQvDevice{std::move(connector), nextFlowEmission()});
}

void UsbFlowCubit::onQvDeviceSelected() {
  const auto* selecting = std::get_if<SelectQvDevice>(&state());
  if (!selecting) return;
  // Copied first, because selecting points into the state that emitState replaces.
  auto connector = selecting->usbDeviceConnector;
  emitState(ConnectedToUsbDevice{std::move(connector), nextFlowEmission()});
}

QCoro::Task<void> UsbFlowCubit::onSwitchUsbGateway() {
  // Keeps the cubit alive while the switch is awaited, even if the view lets go of it meanwhile.
  auto self = shared_from_this();
  auto switching = handler_->switchGateway();
  co_await std::move(switching);
  emitState(ConnectToUsbGateway{});
}

void UsbFlowCubit::close() {
  subscription_.cancel();
  SafeCubit<UsbFlowState>::close();
}

}  // namespace halvex::ui
