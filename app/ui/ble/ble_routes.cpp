/*
 * Builds the firmware update and settings screens on the locator's services and ties their way out
 * to a route stack. The update's answer travels through a shared slot: the opener passes it as the
 * route's argument, the leave callback fills it, and the opener reads it once the route has ended.
 */
#include "ui/ble/ble_routes.h"

#include "ui/ble/ble_gateway_firmware_update.h"
#include "ui/ble/ble_gateway_settings.h"

namespace halvex::ui {

namespace {
QCoro::Task<std::optional<bool>> openFirmwareUpdate(RouteStack* home) {
  // Shared, because both this coroutine and the screen's callback use it; it stays empty if the
  // route ends without an answer.
  auto result = std::make_shared<std::optional<bool>>();
  auto route = home->pushNamed(kBleGatewayFirmwareUpdateRoute, {result});
  co_await route;
  co_return std::optional<bool>(*result);
}
}  // namespace

std::function<QCoro::Task<std::optional<bool>>()> firmwareUpdateOpener(RouteStack* home) {
  return [home] { return openFirmwareUpdate(home); };
}

QWidget* makeBleGatewayFirmwareUpdateRoute(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                           RouteStack* home, const RouteArguments& arguments,
                                           std::shared_ptr<ScreenCubit> screen) {
  FirmwareUpdateResult result;
  if (!arguments.empty())
    if (const auto* given = std::any_cast<FirmwareUpdateResult>(&arguments.front())) result = *given;
  auto onLeave = [home, result](std::optional<bool> answer) {
    // Written before the pop, because the pop ends the route the opener is waiting for.
    if (result) *result = answer;
    home->pop();
  };
  return new BleGatewayFirmwareUpdate(theme, std::move(texts), BleGatewayFirmwareUpdateCubit::fromServiceLocator(), onLeave,
                                      std::move(screen));
}

QWidget* makeBleGatewaySettingsRoute(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                     RouteStack* settings) {
  return new BleGatewaySettings(theme, std::move(texts), BleGatewaySettingsCubit::fromServiceLocator(),
                                [settings] { settings->popUntilNamed("/"); });
}

}  // namespace halvex::ui
