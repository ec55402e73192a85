#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "infrastructure/data_provider/ble_gateway_settings_repository.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

struct BleGatewaySettingsState {
  std::optional<std::string> name;
  int displayNameMaxLength = 0;
  std::optional<std::string> firmwareVersion;
  std::optional<bool> isAutoConnectEnabled;
  bool isBleGatewayDisconnected = false;
  bool operator==(const BleGatewaySettingsState&) const = default;
};

// Longest display name of a gateway: 28 bytes of UTF-8 less its name prefix ("LYRW-", "LYRBN-").
int displayNameMaxLengthOf(const ble::HalvexGateway& gateway);

// Follows the connected converter: none closes the settings screen; a gateway fills the card.
class BleGatewaySettingsCubit final : public SafeCubit<BleGatewaySettingsState>,
                                      public std::enable_shared_from_this<BleGatewaySettingsCubit> {
public:
  BleGatewaySettingsCubit(std::shared_ptr<ble::BleGatewayManager> gateways, std::shared_ptr<settings::BleGatewaySettingsService> settings);
  // Subscribes to the connected gateway (its current value arrives at once).
  static std::shared_ptr<BleGatewaySettingsCubit> create(std::shared_ptr<ble::BleGatewayManager> gateways,
                                                         std::shared_ptr<settings::BleGatewaySettingsService> settings);
  static std::shared_ptr<BleGatewaySettingsCubit> fromServiceLocator();

  // The link offers no rename: a different name is noted, nothing is sent.
  QCoro::Task<void> changeBleGatewayName(std::string name);
  // The link offers no switch for automatic connection: the stored setting stays.
  void changeAutoConnect(bool) {}
  void disconnect() { gateways_->disconnectFromGateway(); }
  void close() override;

private:
  void onGateway(const std::optional<ble::HalvexGateway>& gateway);
  QCoro::Task<void> checkIsAutoConnectEnabled();

  std::shared_ptr<ble::BleGatewayManager> gateways_;
  std::shared_ptr<settings::BleGatewaySettingsService> settings_;
  std::optional<Subscription> subscription_;
};

// The main screen's low-battery warning: the link reports no battery level, so it never shows.
struct BleLowBatteryToastState {
  bool showLowBatteryToast = false;
  bool operator==(const BleLowBatteryToastState&) const = default;
};

class BleLowBatteryToastCubit final : public SafeCubit<BleLowBatteryToastState> {
public:
  explicit BleLowBatteryToastCubit(std::shared_ptr<ble::BleGatewayManager> gateways);
  void close() override;

private:
  std::shared_ptr<ble::BleGatewayManager> gateways_;
  Subscription connection_;
};

}  // namespace halvex::ui
