#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/navigation/route_stack.h"

// The converter routes: the home tab's "ble_gateway_firmware_update" (opened by gateway discovery,
// answers whether the update finished) and the settings tab's "/ble_gateway_settings".
namespace halvex::ui {

class ScreenCubit;

inline constexpr const char* kBleGatewayFirmwareUpdateRoute = "ble_gateway_firmware_update";
inline constexpr const char* kBleGatewaySettingsRoute = "/ble_gateway_settings";

// Where the firmware route leaves its answer: none when it was left without one.
using FirmwareUpdateResult = std::shared_ptr<std::optional<bool>>;

// Opens the firmware update on the home tab and gives its answer once the route has left.
std::function<QCoro::Task<std::optional<bool>>()> firmwareUpdateOpener(RouteStack* home);

// The firmware update screen on the locator's services; it pops itself with its answer.
QWidget* makeBleGatewayFirmwareUpdateRoute(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                           RouteStack* home, const RouteArguments& arguments,
                                           std::shared_ptr<ScreenCubit> screen);
// The converter settings screen; a lost converter sends the settings tab back to "/".
QWidget* makeBleGatewaySettingsRoute(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                     RouteStack* settings);

}  // namespace halvex::ui
