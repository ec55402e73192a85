#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::settings {

// The BLE gateway to connect to automatically ("AUTO_CONNECT_BLE_GATEWAY_ID"; "" means none).
class BleGatewaySettingsRepository {
public:
  virtual ~BleGatewaySettingsRepository() = default;
  virtual QCoro::Task<std::optional<std::string>> getAutoConnectBleGatewayId() = 0;
  virtual QCoro::Task<void> setAutoConnectBleGatewayId(std::string gatewayId) = 0;
};

class BleGatewaySettingsService {
public:
  virtual ~BleGatewaySettingsService() = default;
  virtual QCoro::Task<std::optional<std::string>> getAutoConnectBleGatewayId() = 0;
  // The program turns auto-connect off by storing the empty text.
  virtual QCoro::Task<void> setBleGatewayAutoConnect(std::string gatewayId) = 0;
};

// The NFC connection screen's choice not to show the Panasonic incompatibility dialog again.
class ConnectNfcRepository {
public:
  virtual ~ConnectNfcRepository() = default;
  virtual QCoro::Task<void> setIgnoreIosNfcIncompatibilityDialog(bool ignore) = 0;
};

void addBleGatewaySettingsRepository(ioc::ServiceCollection& services);
void addBleGatewaySettingsService(ioc::ServiceCollection& services);
void addConnectNfcRepository(ioc::ServiceCollection& services);

}  // namespace halvex::settings
