/*
 * Runs the search for converters and the connection to one, and publishes both as one state.
 * Starting disconnects, scans, and then follows the BLE status and the communication state, which
 * can stop the scan or start it again. A chosen gateway goes from connecting to connected once it
 * yields a device link; a needed firmware update halts that path until the caller continues.
 * Messages to the view are flags raised and lowered in two updates. Discovery, status and
 * communication listeners hold weak pointers, so the holder must be owned by a shared pointer
 * before it starts.
 */
#include "ui/ble/discover_ble_gateway_cubit.h"

#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

namespace {
constexpr int kMinimumUpdateBatteryPercent = 20;
}  // namespace

DiscoverBleGatewayCubit::DiscoverBleGatewayCubit(Dependencies dependencies)
    : SafeCubit(DiscoverBleGatewayState{}), d_(std::move(dependencies)) {}

std::shared_ptr<DiscoverBleGatewayCubit> DiscoverBleGatewayCubit::create(Dependencies dependencies) {
  auto cubit = std::make_shared<DiscoverBleGatewayCubit>(std::move(dependencies));
  // Not done in the constructor, because `shared_from_this()` works only once a shared pointer
  // owns the object.
  cubit->start();
  return cubit;
}

std::shared_ptr<DiscoverBleGatewayCubit> DiscoverBleGatewayCubit::fromServiceLocator() {
  auto& locator = *ioc::serviceLocator();
  return create({locator.get<ble::BleGatewayManager>(), locator.get<settings::BleGatewaySettingsService>(),
                 locator.get<CommunicationStateRepository>(), locator.get<OsApi>(), nullptr});
}

void DiscoverBleGatewayCubit::start() {
  // The scan starts before the listeners are added, so a not-ready status delivered on subscribing
  // can still stop it.
  fireAndForget(startScan());
  std::weak_ptr<DiscoverBleGatewayCubit> weak = weak_from_this();
  bleStatus_ = d_.osApi->observeBleStatus().listen([weak](const BleStatus& status) {
    if (auto self = weak.lock()) self->onBleStatus(status);
  });
  communication_ = d_.communicationState->communicationStateStream().listen([weak](const CommunicationState& state) {
    if (auto self = weak.lock()) fireAndForget(self->onCommunicationState(state));
  });
}

QCoro::Task<void> DiscoverBleGatewayCubit::startScan() {
  auto self = shared_from_this();
  co_await disconnectFromConnectedGateway();
  auto results = d_.gateways->startDiscovery();  // a scan that cannot start fails this call
  // Reset before listening: a discovery that replays its current result at once keeps it.
  resetState();
  // The previous listener goes before the new one is added, so two scans never write to the same
  // list.
  if (discovery_) discovery_->cancel();
  std::weak_ptr<DiscoverBleGatewayCubit> weak = weak_from_this();
  discovery_ = results.listen([weak](const std::vector<ble::HalvexGateway>& gateways) {
    auto self = weak.lock();
    // Being alive is not enough: someone may still hold the object after `close()`.
    if (!self || self->isClosed()) return;
    std::vector<HalvexGatewayUiModel> list;
    for (const auto& gateway : gateways) list.push_back({gateway.id, gateway.displayName});
    // A result replaces the whole list, so gateways missing from it disappear and none is listed
    // twice by adding up.
    self->update([&](DiscoverBleGatewayState& s) { s.halvexGatewayList = std::move(list); });
  });
  // Set last, so a scan that fails to start does not turn the flag on.
  update([](DiscoverBleGatewayState& s) { s.isScanning = true; });
}

void DiscoverBleGatewayCubit::resetState() {
  update([](DiscoverBleGatewayState& s) {
    s.halvexGatewayList.clear();
    s.selectedGateway.reset();
    s.gatewayStatus = GatewayStatus::unconnected;
    s.startFirmwareUpdate = false;
    s.deviceLink.reset();
  });
}

// Leaves the found list and the selection alone, because a successful connection also stops the
// scan through here.
QCoro::Task<void> DiscoverBleGatewayCubit::stopScan() {
  update([](DiscoverBleGatewayState& s) { s.isScanning = false; });
  d_.gateways->stopDiscovery();
  if (discovery_) discovery_->cancel();
  discovery_.reset();
  co_return;
}

void DiscoverBleGatewayCubit::stopScanAndResetGatewayList() {
  fireAndForget(stopScan());
  update([](DiscoverBleGatewayState& s) { s.halvexGatewayList.clear(); });
}

QCoro::Task<void> DiscoverBleGatewayCubit::disconnectFromConnectedGateway() {
  d_.gateways->disconnectFromGateway();
  // Drops the selection, link and update dialogs together, so none of them refers to the gateway
  // just let go; the found list stays.
  update([](DiscoverBleGatewayState& s) {
    s.selectedGateway.reset();
    s.gatewayStatus = GatewayStatus::unconnected;
    s.deviceLink.reset();
    s.showLowBatteryLevelDialog = false;
    s.showFirmwareUpdateDialog = false;
    s.startFirmwareUpdate = false;
  });
  co_return;
}

QCoro::Task<void> DiscoverBleGatewayCubit::connectToGateway(std::string id) {
  auto self = shared_from_this();
  // Published before the wait, so the view can show which gateway is connecting.
  update([&](DiscoverBleGatewayState& s) {
    s.selectedGateway = id;
    s.gatewayStatus = GatewayStatus::connecting;
  });
  std::shared_ptr<ble::BleGateway> gateway;
  try {
    gateway = co_await d_.gateways->connectToBleGateway(id);
  } catch (const std::exception&) {
    // A thrown error and a null result are handled alike below. The cleanup cannot sit in this
    // handler, as C++ allows no `co_await` inside a catch block.
    gateway.reset();
  }
  if (!gateway) {
    co_await disconnectFromConnectedGateway();
    showConnectionErrorToast();
    co_return;
  }
  if (gateway->requiresFirmwareUpdate()) {
    // An unknown battery level counts as too low: the update needs more than 20%.
    const auto battery = gateway->batteryPercent();
    // The limit itself is too low: 20 gives true, 21 gives false.
    const bool lowBattery = !battery || *battery <= kMinimumUpdateBatteryPercent;
    update([lowBattery](DiscoverBleGatewayState& s) {
      s.showFirmwareUpdateDialog = true;
      s.showLowBatteryLevelDialog = lowBattery;
    });
    // Lowered at once, so the next raise is a change again; the battery flag stays set for the
    // dialog. The gateway remains in connecting until `continueWithConnectedGateway()` or a
    // disconnect.
    update([](DiscoverBleGatewayState& s) { s.showFirmwareUpdateDialog = false; });
    co_return;
  }
  co_await continueWithConnectedGateway();
}

// Connects to the stored gateway if it is among those given: with "B" stored and A and B found, it
// picks B. With nothing stored or no match, nothing happens. The list is taken by value because
// the loop's reference into it must last across the waits.
QCoro::Task<void> DiscoverBleGatewayCubit::tryAutoConnectToBleGateway(std::vector<HalvexGatewayUiModel> gateways) {
  auto self = shared_from_this();
  const auto stored = co_await d_.settings->getAutoConnectBleGatewayId();
  if (!stored) co_return;
  for (const auto& gateway : gateways) {
    if (gateway.id == *stored) {
      co_await connectToGateway(gateway.id);
      co_return;
    }
  }
}

QCoro::Task<void> DiscoverBleGatewayCubit::continueWithConnectedGateway() {
  auto self = shared_from_this();
  auto link = d_.gateways->deviceLink();
  if (!link) {
    // Without a device in its field the converter has nothing to hand on; a silent let-go would
    // look like a dead tap.
    co_await disconnectFromConnectedGateway();
    update([](DiscoverBleGatewayState& s) { s.showNoFieldDeviceToast = true; });
    update([](DiscoverBleGatewayState& s) { s.showNoFieldDeviceToast = false; });
    co_return;
  }
  // The scan stops only once there is a link; without one it goes on, and the user can choose
  // again.
  co_await stopScan();
  update([&link](DiscoverBleGatewayState& s) {
    s.gatewayStatus = GatewayStatus::connected;
    s.deviceLink = std::move(link);
  });
}

void DiscoverBleGatewayCubit::showBleDisabledPopup() {
  update([](DiscoverBleGatewayState& s) { s.showBleDisabledPopup = true; });
}

void DiscoverBleGatewayCubit::hideBleDisabledPopup() {
  update([](DiscoverBleGatewayState& s) { s.showBleDisabledPopup = false; });
}

void DiscoverBleGatewayCubit::showBleGatewayFirmwareUpdateWarning() {
  update([](DiscoverBleGatewayState& s) {
    s.showFirmwareUpdateDialog = false;
    s.showLowBatteryLevelDialog = false;
    s.startFirmwareUpdate = false;
  });
}

void DiscoverBleGatewayCubit::onFirmwareUpdateStarted() {
  update([](DiscoverBleGatewayState& s) { s.startFirmwareUpdate = true; });
}

QCoro::Task<void> DiscoverBleGatewayCubit::setBleGatewayAutoConnect() { co_await d_.settings->setBleGatewayAutoConnect(""); }

void DiscoverBleGatewayCubit::openBluetoothSettings() {
  if (d_.openBluetoothSettings) d_.openBluetoothSettings();
}

void DiscoverBleGatewayCubit::showConnectionErrorToast() {
  update([](DiscoverBleGatewayState& s) { s.showConnectionErrorToast = true; });
  update([](DiscoverBleGatewayState& s) { s.showConnectionErrorToast = false; });
  // The toast has now reported the loss, so the next allowed state does not repeat it.
  lostConnectionWhileBlocked_ = false;
}

void DiscoverBleGatewayCubit::onBleStatus(BleStatus status) {
  update([&](DiscoverBleGatewayState& s) { s.bleStatus = status; });
  // A connected converter or a running firmware update is left alone. Otherwise any status but
  // ready, unknown included, stops the scan and clears the list.
  if (status != BleStatus::ready && !state().startFirmwareUpdate && state().gatewayStatus != GatewayStatus::connected) {
    stopScanAndResetGatewayList();
    showBleDisabledPopup();
  } else {
    hideBleDisabledPopup();
  }
}

QCoro::Task<void> DiscoverBleGatewayCubit::onCommunicationState(CommunicationState communication) {
  auto self = shared_from_this();
  if (communication == CommunicationState::allowed) {
    // A connection lost while blocked is reported here, once communication is allowed again; the
    // scan then restarts because the block left the status at unconnected.
    if (lostConnectionWhileBlocked_) showConnectionErrorToast();
    if (state().gatewayStatus == GatewayStatus::unconnected) co_await startScan();
    co_return;
  }
  // Must come before the disconnect, which resets the status to unconnected and would hide the
  // loss.
  if (state().gatewayStatus != GatewayStatus::unconnected) lostConnectionWhileBlocked_ = true;
  co_await disconnectFromConnectedGateway();
  co_await stopScan();
}

void DiscoverBleGatewayCubit::close() {
  // Ends the three subscriptions before the base closes, so none of them delivers to a closed
  // holder; one that was never set is skipped.
  for (auto* subscription : {&bleStatus_, &discovery_, &communication_}) {
    if (*subscription) (*subscription)->cancel();
    subscription->reset();
  }
  SafeCubit::close();
}

}  // namespace halvex::ui
