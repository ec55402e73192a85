#pragma once
#include <memory>
#include <optional>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "ui/device_view/device_cubit.h"

namespace halvex::ui {

// Opens the gateway again through the handler, at the remembered speed (1200 Bd when none was
// known) with the remembered bus device selected; none while it cannot be opened.
QCoro::Task<std::shared_ptr<DeviceConnector>> reopenUsbGateway(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                                                               usb::UsbGateway gateway,
                                                               std::optional<usb_plugin::BaudRate> baudRate,
                                                               std::optional<usb::QvDevice> qvDevice);

// The dependencies of a device view's state holder from the service locator: settings, sign-in,
// communication and connection state, debug data, device services, and for a USB link the
// remembered gateway, speed and bus device for a reconnect.
DeviceCubitDependencies deviceCubitDependenciesFromLocator(
    HalvexDevicePtr device, DeviceConfiguration configuration, std::shared_ptr<DeviceConnector> connector,
    std::function<std::optional<std::string>(const TranslatedString&)> text);

// A stream that first delivers the stored value (fetched when listened to), then every change.
Stream<bool> storedThenChanges(std::function<QCoro::Task<bool>()> stored, Stream<bool> changes);

}  // namespace halvex::ui
