/*
 * Keeps a sorted list of the plugged-in gateways and opens one on request. Scanner notifications
 * pass through onGatewayChange into the state, and connectToGateway has the connector handler
 * build a connector, publishes it and ends the scan subscription. Starting a scan first looks for
 * a connection that is already open and adopts it; otherwise it closes the handler before
 * subscribing. Code that resumes after a wait checks alive_ and isClosed first, since the cubit
 * may be gone by then.
 */
#include "ui/usb/discover_usb_gateways_cubit.h"

#include <QTimer>

#include <algorithm>

#include "shared/async/tasks.h"

namespace halvex::ui {

DiscoverUsbGatewaysState DiscoverUsbGatewaysState::initial(CommunicationState state) {
  DiscoverUsbGatewaysState s;
  s.communicationBlocked = state != CommunicationState::allowed;
  return s;
}

DiscoverUsbGatewaysCubit::DiscoverUsbGatewaysCubit(bool autoConnect, Dependencies dependencies,
                                                   std::chrono::milliseconds autoConnectDelay)
    : SafeCubit(DiscoverUsbGatewaysState::initial(dependencies.communicationState->communicationState())),
      autoConnect_(autoConnect),
      d_(std::move(dependencies)),
      autoConnectDelay_(autoConnectDelay) {
  fireAndForget(startScanningForGateways());
  communicationSubscription_ = d_.communicationState->communicationStateStream().listen([this](CommunicationState s) {
    if (s == CommunicationState::allowed) {
      update([](auto& st) { st.communicationBlocked = false; });
      fireAndForget(startScanningForGateways());
    } else {
      update([](auto& st) { st.communicationBlocked = true; });
      // Paused, not cancelled: arrivals and removals are not followed while blocked, and the new
      // initial scan that replaces the subscription merges into the kept list later.
      gatewaysPaused_ = true;
    }
  });
}

DiscoverUsbGatewaysCubit::~DiscoverUsbGatewaysCubit() {
  *alive_ = false;
  gatewaySubscription_.cancel();
  communicationSubscription_.cancel();
}

QCoro::Task<void> DiscoverUsbGatewaysCubit::startScanningForGateways() {
  auto alive = alive_;
  // A start while blocked does nothing and needs no reminder, because the allowed event calls this
  // method again.
  if (isClosed() || state().communicationBlocked) co_return;
  auto handler = d_.connectorHandler;
  if (handler->isOpen()) {
    // Adopt the connection that is already open; its gateway is shown as connected.
    update([&](auto& s) {
      s.selectedGateway = handler->selectedGateway();
      s.connecting = true;
      s.deviceConnector = nullptr;
    });
    // Sent as a second update so that listeners see the same steps as for a fresh connection:
    // connecting first, then the connector.
    update([&](auto& s) {
      s.connecting = false;
      s.deviceConnector = handler->deviceConnector();
    });
    co_return;
  }
  // Stops a running address scan and drops a connector whose port went away.
  co_await handler->close();
  // Checked again because the cubit may have been closed, or communication blocked, while the
  // handler was closing.
  if (!*alive || isClosed() || state().communicationBlocked) co_return;
  // The old subscription goes before the new one is made, so no change is delivered twice.
  gatewaySubscription_.cancel();
  gatewaysPaused_ = false;
  gatewaySubscription_ = d_.gatewayScanner->notifyChanges({usb::UsbGatewayType::ykn, usb::UsbGatewayType::halvexLink})
                             .listen([this](const usb::UsbGatewayChangeNotification& change) { onGatewayChange(change); });
}

void DiscoverUsbGatewaysCubit::onGatewayChange(const usb::UsbGatewayChangeNotification& change) {
  if (gatewaysPaused_) return;
  auto gateways = state().gateways;
  if (change.added) {
    gateways.push_back(change.gateway);
  } else {
    std::erase_if(gateways, [&](const usb::UsbGateway& g) { return g.comPort == change.gateway.comPort; });
    // Clearing connecting also tells a connectToGateway still waiting for its result not to
    // publish it.
    if (state().selectedGateway && state().selectedGateway->comPort == change.gateway.comPort)
      update([](auto& s) { s.connecting = false; });
  }
  std::vector<usb::UsbGateway> unique;
  // A restarted scan reports gateways that the kept list already holds. With A kept and A and B
  // reported, the list ends as A and B, not A, A and B.
  for (auto& g : gateways)
    if (std::find(unique.begin(), unique.end(), g) == unique.end()) unique.push_back(g);
  std::stable_sort(unique.begin(), unique.end(),
                   [](const usb::UsbGateway& a, const usb::UsbGateway& b) { return a.comPort < b.comPort; });
  update([&](auto& s) { s.gateways = unique; });
  if (autoConnect_ && unique.size() == 1) {
    const auto alone = unique.front();
    auto alive = alive_;
    QTimer::singleShot(autoConnectDelay_, [this, alive, alone] {
      // A second gateway plugged in during the delay leaves the choice to the user. If the user
      // has already tapped the row, connectToGateway turns this call down itself.
      if (!*alive || isClosed() || state().gateways.size() != 1) return;
      fireAndForget(connectToGateway(alone));
    });
  }
}

void DiscoverUsbGatewaysCubit::stopScanningForGateways() { gatewaySubscription_.cancel(); }

QCoro::Task<void> DiscoverUsbGatewaysCubit::connectToGateway(usb::UsbGateway gateway) {
  auto alive = alive_;
  // Only one opening runs at a time, and none starts once a connector is in the state.
  if (isClosed() || state().connecting || state().deviceConnector) co_return;
  update([&](auto& s) {
    s.selectedGateway = gateway;
    s.deviceConnector = nullptr;
    s.connecting = true;
  });
  auto handler = d_.connectorHandler;
  auto building = handler->build(gateway);
  auto result = co_await std::move(building);
  if (!*alive || isClosed()) co_return;
  if (result.isError()) {
    update([](auto& s) {
      s.connecting = false;
      s.isError = true;
    });
    // Dropped at once, which makes isError a signal rather than a lasting condition: the next
    // failure is again a change from false to true.
    update([](auto& s) { s.isError = false; });
    co_return;
  }
  // A removal while opening cleared `connecting`: the result stays with the handler, unshown.
  if (!state().connecting) co_return;
  auto connector = *result.successResponse();
  update([&](auto& s) {
    s.connecting = false;
    s.deviceConnector = connector;
  });
  // With a connector published, arrivals and removals are no longer followed, so the list stays as
  // it is.
  gatewaySubscription_.cancel();
}

void DiscoverUsbGatewaysCubit::close() {
  gatewaySubscription_.cancel();
  communicationSubscription_.cancel();
  SafeCubit::close();
}

}  // namespace halvex::ui
