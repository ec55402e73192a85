/*
 * Keeps the gateway choice and the NFC dialog choice in the stored settings. A gateway call passes
 * from the service to the repository and on to one settings key; the NFC choice has no service in
 * between. The classes are local to this file, so other code gets them through the interfaces
 * registered at the end.
 */
#include "infrastructure/data_provider/ble_gateway_settings_repository.h"

#include "application/repositories/setting_keys.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/ioc/service_provider.h"

namespace halvex::settings {
namespace {

class BleGatewaySettingsRepositoryImpl final : public BleGatewaySettingsRepository {
public:
  // Not a coroutine: the task of the settings read is returned as it is. Nothing is caught or
  // logged here, so a failed read reaches whoever awaits it.
  QCoro::Task<std::optional<std::string>> getAutoConnectBleGatewayId() override {
    return stored::readString(keys::autoConnectBleGatewayId);
  }
  QCoro::Task<void> setAutoConnectBleGatewayId(std::string gatewayId) override {
    // The id is not checked, and the empty text that turns auto-connect off is written like any
    // other id; the key is not removed.
    return stored::writeString(keys::autoConnectBleGatewayId, std::move(gatewayId));
  }
};

class BleGatewaySettingsServiceImpl final : public BleGatewaySettingsService {
public:
  explicit BleGatewaySettingsServiceImpl(std::shared_ptr<BleGatewaySettingsRepository> repository)
      : repository_(std::move(repository)) {}
  QCoro::Task<std::optional<std::string>> getAutoConnectBleGatewayId() override {
    return repository_->getAutoConnectBleGatewayId();
  }
  QCoro::Task<void> setBleGatewayAutoConnect(std::string gatewayId) override {
    return repository_->setAutoConnectBleGatewayId(std::move(gatewayId));
  }

private:
  std::shared_ptr<BleGatewaySettingsRepository> repository_;
};

class ConnectNfcRepositoryImpl final : public ConnectNfcRepository {
public:
  QCoro::Task<void> setIgnoreIosNfcIncompatibilityDialog(bool ignore) override {
    // The choice is stored under the Panasonic key despite the method's name, so code reading it
    // back has to use that key.
    return stored::writeBool(keys::ignorePanasonicIncompatibilityDialog, ignore);
  }
};

}  // namespace

void addBleGatewaySettingsRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactory<BleGatewaySettingsRepository>([] { return std::make_shared<BleGatewaySettingsRepositoryImpl>(); });
}

void addBleGatewaySettingsService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<BleGatewaySettingsService>([](ioc::ServiceProvider& locator) {
    // The repository is fetched when this factory runs, so addBleGatewaySettingsRepository has to
    // be called before the service is first requested.
    return std::make_shared<BleGatewaySettingsServiceImpl>(locator.get<BleGatewaySettingsRepository>());
  });
}

void addConnectNfcRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactory<ConnectNfcRepository>([] { return std::make_shared<ConnectNfcRepositoryImpl>(); });
}

}  // namespace halvex::settings
