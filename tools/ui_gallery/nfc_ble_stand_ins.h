#pragma once
// Stand-ins of the platform and storage that the NFC and BLE screens follow, for the gallery and
// the screen tests: a platform whose Bluetooth and NFC a caller drives, permissions, the stored
// converter for automatic connection and the communication gate.
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/communication_state/communication_state_repository.h"
#include "application/platform/os_api.h"
#include "application/platform/platform_services.h"
#include "infrastructure/data_provider/ble_gateway_settings_repository.h"

namespace halvex::stand_ins {

class PlatformOs final : public OsApi {
public:
  explicit PlatformOs(SupportedOs os = SupportedOs::android) : os_(os) {}
  Stream<BleStatus> observeBleStatus() override { return ble.stream(); }
  Stream<NfcAvailability> observeNfcAvailability() override { return nfc.stream(); }
  std::string localeName() override { return "en"; }
  SupportedOs identifyRunningOs() const override { return os_; }
  bool hasBleCentral() const override { return bleCentral; }
  BroadcastSubject<BleStatus> ble;
  bool bleCentral = false;
  BroadcastSubject<NfcAvailability> nfc;

private:
  SupportedOs os_;
};

class Permissions final : public PermissionsApi {
public:
  QCoro::Task<PermissionStatus> getBluetoothPermissionStatus() override {
    ++questions;
    co_return status;
  }
  bool locationPermissionNeededForBluetooth() override { return locationNeeded; }
  PermissionStatus status = PermissionStatus::granted;
  bool locationNeeded = false;
  int questions = 0;
};

class GatewaySettings final : public settings::BleGatewaySettingsService {
public:
  // A copy: GCC 12 would move a member named alone in co_return.
  QCoro::Task<std::optional<std::string>> getAutoConnectBleGatewayId() override { co_return std::optional<std::string>(stored); }
  QCoro::Task<void> setBleGatewayAutoConnect(std::string id) override {
    stored = std::move(id);
    co_return;
  }
  std::optional<std::string> stored;
};

class CommunicationGate final : public CommunicationStateRepository {
public:
  CommunicationState communicationState() const override { return state_; }
  Stream<CommunicationState> communicationStateStream() const override { return subject_.stream(); }
  void set(CommunicationState state) {
    state_ = state;
    subject_.add(state);
  }

private:
  CommunicationState state_ = CommunicationState::allowed;
  BroadcastSubject<CommunicationState> subject_;
};

}  // namespace halvex::stand_ins
