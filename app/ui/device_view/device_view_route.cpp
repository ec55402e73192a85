/*
 * Turns the three untyped route arguments into a device view with its own state holder, and
 * decides where its back action leads. The arguments are checked before anything is created, so a
 * refused route leaves nothing behind.
 */
#include "ui/device_view/device_view_route.h"

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "shared/ioc/service_provider.h"
#include "ui/device_view/device_cubit_wiring.h"
#include "ui/device_view/device_view_screen.h"
#include "ui/services/translated_string_extension.h"

namespace halvex::ui {

QWidget* buildDeviceViewRoute(const RouteArguments& arguments, RouteStack& home, const ui_library::Theme& theme,
                              std::shared_ptr<const l10n::AppLocalizations> texts, WriteFlowFactory writeFlow) {
  if (arguments.size() != 3) return nullptr;
  const auto* connector = std::any_cast<std::shared_ptr<DeviceConnector>>(&arguments[0]);
  const auto* device = std::any_cast<HalvexDevicePtr>(&arguments[1]);
  const auto* configuration = std::any_cast<DeviceConfiguration>(&arguments[2]);
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, and the stored
  // type must match exactly.
  if (!connector || !device || !*device || !configuration) return nullptr;
  // The lambda takes its own copy of texts, because the original is moved into the view below.
  auto cubit = DeviceCubit::create(deviceCubitDependenciesFromLocator(
      *device, *configuration, *connector, [texts](const TranslatedString& t) -> std::optional<std::string> {
        return texts ? translate(t, *texts) : t.en;
      }));
  const bool demo = std::dynamic_pointer_cast<SimulatedDevice>(*device) != nullptr;
  // Holds home by reference, so the route stack must outlive the view.
  auto onBack = [&home, demo] {
    auto locator = ioc::serviceLocator();
    if (locator->isRegistered<usb::UsbDeviceConnectorHandler>())
      if (auto open = locator->get<usb::UsbDeviceConnectorHandler>()->deviceConnector()) open->setQvDevice(std::nullopt);
    // Replacing the page rather than pushing keeps this device view from staying beneath the read
    // flow.
    if (demo) home.pop();
    else home.pushReplacementNamed("/read_device");
  };
  return new DeviceView({{theme, std::move(texts), std::make_shared<units::LocalizedNumberRounder>()},
                         std::move(cubit), std::move(writeFlow), nullptr, std::move(onBack)});
}

}  // namespace halvex::ui
