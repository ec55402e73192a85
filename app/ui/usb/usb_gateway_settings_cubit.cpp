/*
 * Turns two event sources into one page state: the handler's connector stream refreshes name and
 * version, and the scanner's notifications decide when the page must close. Once closeMe is set it
 * stays set, because each new state starts as a copy of the current one.
 */
#include "ui/usb/usb_gateway_settings_cubit.h"

namespace halvex::ui {

bool openUsbGatewayWentAway(const usb::UsbDeviceConnectorHandler& handler,
                            const usb::UsbGatewayChangeNotification& change) {
  // With nothing selected, any notification counts, even an added gateway. With COM3 selected,
  // removing COM3 gives true, while removing COM4 or adding COM3 gives false.
  const auto& selected = handler.selectedGateway();
  return !selected || (!change.added && selected->comPort == change.gateway.comPort);
}

UsbGatewaySettingsCubit::UsbGatewaySettingsCubit(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                                                 std::shared_ptr<usb::UsbGatewayScanner> scanner)
    : SafeCubit(UsbGatewaySettingsState{}), handler_(std::move(handler)) {
  connectorSubscription_ = handler_->deviceConnectorStream().listen(
      [this](const std::shared_ptr<usb::UsbDeviceConnector>& connector) { showConnector(connector); });
  gatewaySubscription_ = scanner->notifyChanges({usb::UsbGatewayType::ykn, usb::UsbGatewayType::halvexLink})
                             .listen([this](const usb::UsbGatewayChangeNotification& change) {
                               if (openUsbGatewayWentAway(*handler_, change)) {
                                 auto next = state();
                                 next.closeMe = true;
                                 emitState(next);
                               }
                             });
  // Shows the connector that is already open without waiting for the next stream event.
  showConnector(handler_->deviceConnector());
}

UsbGatewaySettingsCubit::~UsbGatewaySettingsCubit() {
  connectorSubscription_.cancel();
  gatewaySubscription_.cancel();
}

void UsbGatewaySettingsCubit::showConnector(const std::shared_ptr<usb::UsbDeviceConnector>& connector) {
  auto next = state();
  next.name = connector ? std::optional<std::string>(connector->wrapper()->gateway().name) : std::nullopt;
  emitState(next);
  // Read again because the first emit has replaced the state; reusing the old copy could undo a
  // listener's change.
  next = state();
  const auto& selected = handler_->selectedGateway();
  next.firmwareVersion = selected ? std::optional<std::string>(selected->firmwareVersion) : std::nullopt;
  emitState(next);
}

// Both subscriptions end before the base closes, so neither callback emits into a closed cubit.
void UsbGatewaySettingsCubit::close() {
  connectorSubscription_.cancel();
  gatewaySubscription_.cancel();
  SafeCubit::close();
}

}  // namespace halvex::ui
