/*
 * Checks the small objects that hold the current connection type, connection state and operation
 * status. The first two keep the latest value and also publish it on a stream, each with its own
 * rule for repeats. Listeners are called during the setter, as the tests compare results right
 * away without running an event loop. The last test checks that the service locator hands out
 * shared instances.
 */
#include <gtest/gtest.h>

#include <vector>

#include "application/device_connection/connection_holders.h"

namespace halvex {
namespace {

TEST(ConnectionTypeServiceTest, PublishesOnlyChanges) {
  auto service = makeConnectionTypeService();
  EXPECT_FALSE(service->connectionType().has_value());
  std::vector<ConnectionType> seen;
  auto sub = service->connectionTypeStream().listen([&](ConnectionType t) { seen.push_back(t); });
  service->setConnectionType(ConnectionType::usb);
  // Equal to the current value, so it is dropped. The later return to usb is published, because
  // the comparison is with the current value and not with all earlier ones.
  service->setConnectionType(ConnectionType::usb);
  service->setConnectionType(ConnectionType::simulation);
  service->setConnectionType(ConnectionType::usb);
  EXPECT_EQ(seen, (std::vector{ConnectionType::usb, ConnectionType::simulation, ConnectionType::usb}));
  EXPECT_EQ(service->connectionType(), ConnectionType::usb);
}

TEST(ConnectionStateListenerTest, RepeatedLossIsPublishedOnceOtherStatesEachTime) {
  using S = ConnectionState;
  // A loss directly after a loss is swallowed, but one after a reconnect is news again. Repeated
  // connected or reconnected states all pass through.
  struct Case {
    std::vector<S> published;
    std::vector<S> expected;
  };
  const std::vector<Case> cases = {
      {{S::connectionLost, S::connectionLost}, {S::connectionLost}},
      {{S::connectionLost, S::reconnected, S::connectionLost}, {S::connectionLost, S::reconnected, S::connectionLost}},
      {{S::connected, S::connected, S::reconnected, S::reconnected},
       {S::connected, S::connected, S::reconnected, S::reconnected}},
  };
  for (const auto& c : cases) {
    auto listener = makeConnectionStateListener();
    std::vector<S> seen;
    auto sub = listener->connectionStateStream().listen([&](S s) { seen.push_back(s); });
    for (auto s : c.published) listener->onConnectionStateChanged(s);
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(listener->connectionState(), c.published.back());
  }
}

TEST(ConnectionStateListenerTest, LateListenerGetsOnlyLaterStates) {
  auto listener = makeConnectionStateListener();
  listener->onConnectionStateChanged(ConnectionState::connected);
  std::vector<ConnectionState> seen;
  auto sub = listener->connectionStateStream().listen([&](ConnectionState s) { seen.push_back(s); });
  // The earlier state is not replayed to a new listener; whoever needs it must ask
  // connectionState().
  EXPECT_TRUE(seen.empty());
  listener->onConnectionStateChanged(ConnectionState::connectionLost);
  EXPECT_EQ(seen, (std::vector{ConnectionState::connectionLost}));
}

TEST(ConnectionHoldersTest, RegisteredAsProcessWideSingletons) {
  ioc::ServiceCollection services;
  addConnectionTypeService(services);
  addConnectionStateListener(services);
  addOperationStatusTracker(services);
  auto locator = services.buildServiceLocator();
  EXPECT_EQ(locator->get<ConnectionTypeService>(), locator->get<ConnectionTypeService>());
  EXPECT_EQ(locator->get<ConnectionStateListener>(), locator->get<ConnectionStateListener>());
  auto tracker = locator->get<OperationStatusTracker>();
  EXPECT_FALSE(tracker->status.has_value());
  // Set through one handle and read through a newly fetched one, which works only if both refer to
  // the same tracker.
  tracker->status = OperationStatus::cancelled;
  EXPECT_TRUE(locator->get<OperationStatusTracker>()->isCancelled());
}

}  // namespace
}  // namespace halvex
