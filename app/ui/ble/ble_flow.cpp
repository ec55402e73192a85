/*
 * Leads the user from finding a BLE gateway to working with the device behind it. The cubit holds
 * the current phase, and the widget swaps its one visible child on each new state before it tells
 * its owner. Discovery passes the device link to the cubit, which moves on to the connected phase;
 * a lost gateway moves it to the failure page, and retry leads back to discovery. Two flags on the
 * cubit keep a disconnection from failing the flow while the gateway is let go for a retry or its
 * firmware update is open.
 */
#include "ui/ble/ble_flow.h"

#include <QTimer>
#include <QVBoxLayout>

#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "ui/ble/ble_workflow.h"
#include "ui/screen_layout/navigation_cubit.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

namespace {
// The flag is cleared on the normal and on the throwing path; left set, it would make the cubit
// ignore every later disconnection. Both parameters are taken by value, so the coroutine keeps the
// cubit and the opening function alive until the update is closed.
QCoro::Task<std::optional<bool>> openFirmwareUpdateFor(std::shared_ptr<BleFlowCubit> cubit,
                                                       std::function<QCoro::Task<std::optional<bool>>()> open) {
  cubit->setFirmwareUpdateOpen(true);
  std::optional<bool> result;
  try {
    result = co_await open();
  } catch (...) {
    cubit->setFirmwareUpdateOpen(false);
    throw;
  }
  cubit->setFirmwareUpdateOpen(false);
  co_return result;
}

// Each call returns the same pointer, so two failures reported by the subscriptions compare equal
// in BleFlowState.
const std::shared_ptr<const BleGatewayDisconnectedException>& lostGateway() {
  static const auto constant = std::make_shared<const BleGatewayDisconnectedException>(std::nullopt);
  return constant;
}
}  // namespace

BleFlowCubit::BleFlowCubit(std::shared_ptr<ble::BleGatewayManager> gateways,
                           std::shared_ptr<CommunicationStateRepository> communication)
    : SafeCubit(BleFlowState{}), gateways_(std::move(gateways)) {
  connectionStates_ = gateways_->deviceConnectionStates().listen([this](const ble::DeviceConnectionState& state) {
    if (lastConnectionState_ == state) return;  // repeated values are skipped
    // Recorded before the flags are checked, so an ignored value still counts as seen. If
    // disconnected arrives while the firmware update is open and again after it closes, the second
    // one is skipped as a repeat.
    lastConnectionState_ = state;
    if (lettingGo_ || firmwareUpdateOpen_) return;
    // A converter let go on purpose (a refused update, a discovery scanning again) is no fault;
    // only the connected view loses its device with it.
    const bool lost = state == ble::DeviceConnectionState::disconnected ||
                      (state == ble::DeviceConnectionState::released && this->state().kind == BleFlowState::Kind::connectedToBleGateway);
    if (lost) emitState(BleFlowState::failed(lostGateway()));
  });
  // While connected, an event on this stream means the gateway is lost, whatever value it carries;
  // in the other phases it has no effect.
  communication_ = communication->communicationStateStream().listen([this](const CommunicationState&) {
    if (this->state().kind == BleFlowState::Kind::connectedToBleGateway) emitState(BleFlowState::failed(lostGateway()));
  });
}

std::shared_ptr<BleFlowCubit> BleFlowCubit::fromServiceLocator() {
  auto& locator = *ioc::serviceLocator();
  return std::make_shared<BleFlowCubit>(locator.get<ble::BleGatewayManager>(), locator.get<CommunicationStateRepository>());
}

// Acts only in the initial phase. The widget calls it one turn of the event loop late, and by then
// the flow may have moved on.
QCoro::Task<void> BleFlowCubit::checkIfConnectedToBleGateway() {
  if (state().kind != BleFlowState::Kind::checkIfConnectedToBleGateway) co_return;
  // A converter still connected from an earlier flow goes on with its device.
  if (auto link = gateways_->deviceLink()) {
    emitState(BleFlowState::connectedToBleGateway(std::move(link)));
    co_return;
  }
  emitState(BleFlowState::connectToBleGateway());
}

void BleFlowCubit::onRetry() {
  // A converter still connected (the flow failed for another reason) is let go first: otherwise
  // the discovery's own disconnection would fail the flow again.
  lettingGo_ = true;
  gateways_->disconnectFromGateway();
  // The flag hides only what is reported while disconnectFromGateway() runs; an event delivered
  // after this line is judged as usual.
  lettingGo_ = false;
  emitState(BleFlowState::connectToBleGateway());
}

// Makes a new exception each time, so this state differs from an earlier failure even if the flow
// has already failed.
void BleFlowCubit::onConnectionError() {
  emitState(BleFlowState::failed(std::make_shared<const BleGatewayDisconnectedException>(std::nullopt)));
}

// Awaits nothing itself, so the gateway is let go and the new state emitted before the awaiting
// caller goes on.
QCoro::Task<void> BleFlowCubit::onDisconnectFromGateway() {
  gateways_->disconnectFromGateway();
  emitState(BleFlowState::connectToBleGateway());
  co_return;
}

void BleFlowCubit::onConnectedToGateway(std::shared_ptr<DeviceConnector> connector) {
  emitState(BleFlowState::connectedToBleGateway(std::move(connector)));
}

BleFlow::BleFlow(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts, BleFlowParams params,
                 BleFlowParts parts, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), params_(std::move(params)), parts_(std::move(parts)) {
  if (!parts_.cubit) parts_.cubit = BleFlowCubit::fromServiceLocator();
  if (!parts_.discoveryCubit) parts_.discoveryCubit = [] { return DiscoverBleGatewayCubit::fromServiceLocator(); };
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // Later states go through onState(), but the first one is only rendered, so the owner's
  // callbacks do not run during construction.
  subscription_ = parts_.cubit->stream().listen([this](const BleFlowState& state) { onState(state); });
  render(parts_.cubit->state());
}

// The subscription goes first, so nothing emitted while the cubit closes can reach a widget being
// destroyed. The cubit is closed even if it was handed in through the parts.
BleFlow::~BleFlow() {
  *alive_ = false;
  subscription_.cancel();
  parts_.cubit->close();
}

// Both subscriptions end before the base class closes, so a late gateway event cannot emit on a
// closed cubit.
void BleFlowCubit::close() {
  connectionStates_.cancel();
  communication_.cancel();
  SafeCubit::close();
}

void BleFlow::onState(const BleFlowState& state) {
  // The new view is in place before the owner's callbacks run.
  render(state);
  switch (state.kind) {
    case BleFlowState::Kind::checkIfConnectedToBleGateway: break;
    case BleFlowState::Kind::connectToBleGateway:
      if (params_.onConnectingToGateway) params_.onConnectingToGateway();
      break;
    case BleFlowState::Kind::connectedToBleGateway:
      if (params_.onConnectedToGateway) params_.onConnectedToGateway(state.connector);
      break;
    case BleFlowState::Kind::connectionToBleGatewayFailed:
      // A failed flow gives the tab bar and the home tab's connect button back before the owner
      // hears of it.
      if (parts_.navigation) parts_.navigation->setTabNavigationBarDisabled(false);
      if (parts_.screen) parts_.screen->setConnectDeviceButtonVisibleOnHomeTab(true);
      if (params_.onGatewayConnectionFailed) params_.onGatewayConnectionFailed(std::make_exception_ptr(BleGatewayDisconnectedException(std::nullopt)));
      break;
  }
}

void BleFlow::render(const BleFlowState& state) {
  if (shown_) {
    column_->removeWidget(shown_);
    shown_->hide();
    // Deletion waits for the event loop because the state change may come from the old view's own
    // back or retry callback, which is still running at this point.
    shown_->deleteLater();
    shown_ = nullptr;
  }
  // The callbacks below hold the cubit itself rather than the widget, so they stay valid if they
  // outlive the view.
  auto cubit = parts_.cubit;
  switch (state.kind) {
    case BleFlowState::Kind::checkIfConnectedToBleGateway: {
      shown_ = new QWidget;
      // The flow starts after its first frame.
      QTimer::singleShot(0, this, [cubit] { fireAndForget(cubit->checkIfConnectedToBleGateway()); });
      break;
    }
    case BleFlowState::Kind::connectToBleGateway: {
      // Works on a copy. Writing the wrapped openFirmwareUpdate back into the parts would wrap it
      // once more each time a retry returns to discovery.
      auto hooks = parts_.discoveryHooks;
      hooks.onBack = [this] { onBackOnDiscovery(); };
      // The converter's link to its device is what the connected view reads and writes through.
      hooks.onConnected = [cubit](std::shared_ptr<DeviceConnector> link) { cubit->onConnectedToGateway(std::move(link)); };
      if (!hooks.screen) hooks.screen = parts_.screen;
      if (!hooks.navigation) hooks.navigation = parts_.navigation;
      if (auto open = hooks.openFirmwareUpdate)
        hooks.openFirmwareUpdate = [cubit, open] { return openFirmwareUpdateFor(cubit, open); };
      shown_ = new DiscoverBleGateways(theme_, texts_, parts_.discoveryCubit(), hooks);
      break;
    }
    case BleFlowState::Kind::connectedToBleGateway:
      // Without a builder an empty widget stands in, since the lines after the switch need one to
      // add and show.
      shown_ = params_.connectedViewBuilder ? params_.connectedViewBuilder(state.connector, [cubit] { cubit->onRetry(); })
                                            : new QWidget;
      break;
    case BleFlowState::Kind::connectionToBleGatewayFailed: {
      auto params = bleErrorView(*texts_, parts_.controls, params_.inModal,
                                 std::make_exception_ptr(BleGatewayDisconnectedException(std::nullopt)), params_.inWorkflow,
                                 [cubit] { cubit->onRetry(); }, params_.onBack);
      shown_ = makeBleWorkflow(theme_, texts_, parts_.controls, params, parts_.screen);
      break;
    }
  }
  column_->addWidget(shown_);
  shown_->show();
}

// In a write flow or inside a workflow, back on discovery turns to the failure page. Otherwise the
// gateway is let go and the owner's onBack runs: with isWriteFlow true and inWorkflow false the
// first rule applies, with both false the second.
void BleFlow::onBackOnDiscovery() {
  if (!params_.isWriteFlow && !params_.inWorkflow) {
    auto cubit = parts_.cubit;
    auto onBack = params_.onBack;
    // Cubit and callback are passed as parameters because a coroutine copies those into its frame.
    // Lambda captures would live in the temporary closure, which is gone once this statement ends.
    fireAndForget([](std::shared_ptr<BleFlowCubit> cubit, std::function<void()> onBack) -> QCoro::Task<void> {
      co_await cubit->onDisconnectFromGateway();
      if (onBack) onBack();
    }(cubit, onBack));
    return;
  }
  parts_.cubit->onConnectionError();
}

}  // namespace halvex::ui
