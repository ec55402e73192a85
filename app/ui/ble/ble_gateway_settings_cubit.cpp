/*
 * Turns the stream of connected gateways into the state of the settings screen. A gateway replaces
 * the whole state and starts an asynchronous read of the stored auto-connect id; no gateway raises
 * the disconnected flag and leaves the rest as it was. The settings holder comes from `create`,
 * which subscribes once a shared owner exists. The second holder follows the same stream and
 * lowers its toast flag when the gateway goes.
 */
#include "ui/ble/ble_gateway_settings_cubit.h"

#include <regex>

#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

int displayNameMaxLengthOf(const ble::HalvexGateway& gateway) {
  static const std::regex prefix("^LYR(BN|W)[-_ ]?");
  // For "LYRW-01" the match is "LYRW-", 5 characters, so the result is 5 below the maximum; a name
  // without the prefix keeps all of it.
  std::smatch match;
  const int prefixLength = std::regex_search(gateway.displayName, match, prefix) ? static_cast<int>(match.length(0)) : 0;
  return ble::kDisplayNameMaxLength - prefixLength;
}

BleGatewaySettingsCubit::BleGatewaySettingsCubit(std::shared_ptr<ble::BleGatewayManager> gateways,
                                                 std::shared_ptr<settings::BleGatewaySettingsService> settings)
    : SafeCubit(BleGatewaySettingsState{}), gateways_(std::move(gateways)), settings_(std::move(settings)) {}

std::shared_ptr<BleGatewaySettingsCubit> BleGatewaySettingsCubit::create(std::shared_ptr<ble::BleGatewayManager> gateways,
                                                                         std::shared_ptr<settings::BleGatewaySettingsService> settings) {
  auto cubit = std::make_shared<BleGatewaySettingsCubit>(std::move(gateways), std::move(settings));
  std::weak_ptr<BleGatewaySettingsCubit> weak = cubit;
  // The holder owns this subscription, so the listener keeps a weak pointer: a shared one would
  // form a cycle and neither would be freed.
  cubit->subscription_ = cubit->gateways_->bleGatewayStream().listen([weak](const std::optional<ble::HalvexGateway>& gateway) {
    if (auto self = weak.lock()) self->onGateway(gateway);
  });
  return cubit;
}

std::shared_ptr<BleGatewaySettingsCubit> BleGatewaySettingsCubit::fromServiceLocator() {
  auto& locator = *ioc::serviceLocator();
  return create(locator.get<ble::BleGatewayManager>(), locator.get<settings::BleGatewaySettingsService>());
}

void BleGatewaySettingsCubit::onGateway(const std::optional<ble::HalvexGateway>& gateway) {
  if (!gateway) {
    auto next = state();
    next.isBleGatewayDisconnected = true;
    emitState(next);
    return;
  }
  BleGatewaySettingsState fresh;
  fresh.displayNameMaxLength = displayNameMaxLengthOf(*gateway);
  fresh.firmwareVersion = std::string();
  emitState(fresh);
  fireAndForget(checkIsAutoConnectEnabled());
}

QCoro::Task<void> BleGatewaySettingsCubit::checkIsAutoConnectEnabled() {
  // Keeps the holder alive across the wait, since the caller does not hold on to the task.
  auto self = shared_from_this();
  const auto stored = co_await settings_->getAutoConnectBleGatewayId();
  // Read after the wait, so that changes made meanwhile are not overwritten.
  auto next = state();
  next.isAutoConnectEnabled = !(stored && stored->empty());  // nothing stored counts as on
  emitState(next);
}

QCoro::Task<void> BleGatewaySettingsCubit::changeBleGatewayName(std::string name) {
  if (state().name && *state().name == name) co_return;
  co_return;
}

void BleGatewaySettingsCubit::close() {
  // Cancelled before the base closes, so no gateway is handled by a closed holder.
  if (subscription_) subscription_->cancel();
  subscription_.reset();
  SafeCubit::close();
}

BleLowBatteryToastCubit::BleLowBatteryToastCubit(std::shared_ptr<ble::BleGatewayManager> gateways)
    : SafeCubit(BleLowBatteryToastState{}), gateways_(std::move(gateways)) {
  // The listener uses a plain `this`, so it must not outlive the holder; `close()` cancels it.
  connection_ = gateways_->bleGatewayStream().listen([this](const std::optional<ble::HalvexGateway>& gateway) {
    if (!gateway) emitState(BleLowBatteryToastState{false});
  });
}

void BleLowBatteryToastCubit::close() {
  connection_.cancel();
  SafeCubit::close();
}

}  // namespace halvex::ui
