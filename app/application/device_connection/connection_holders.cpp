/*
 * Implements two small in-memory holders, one for the connection kind and one for the link state,
 * and registers them and the operation status tracker as singletons. Both holders work alike: the
 * setter filters repeats, stores the value and then broadcasts it, so a subscriber reading the
 * getter sees the new value. They differ in which repeats they filter.
 */
#include "application/device_connection/connection_holders.h"

namespace halvex {
namespace {

class ConnectionTypeServiceImpl final : public ConnectionTypeService {
public:
  std::optional<ConnectionType> connectionType() const override { return current_; }
  void setConnectionType(ConnectionType type) override {
    // An unset optional equals no type, so the first call always publishes.
    if (current_ == type) return;
    current_ = type;
    subject_.add(type);
  }
  Stream<ConnectionType> connectionTypeStream() const override { return subject_.stream(); }

private:
  std::optional<ConnectionType> current_;
  BroadcastSubject<ConnectionType> subject_;
};

class ConnectionStateListenerImpl final : public ConnectionStateListener {
public:
  std::optional<ConnectionState> connectionState() const override { return current_; }
  void onConnectionStateChanged(ConnectionState state) override {
    // Lost, lost, connected, connected publishes three events: the second loss is dropped, the
    // second connected is not.
    if (state == ConnectionState::connectionLost && current_ == ConnectionState::connectionLost) return;
    current_ = state;
    subject_.add(state);
  }
  Stream<ConnectionState> connectionStateStream() const override { return subject_.stream(); }

private:
  std::optional<ConnectionState> current_;
  BroadcastSubject<ConnectionState> subject_;
};

}  // namespace

std::shared_ptr<ConnectionTypeService> makeConnectionTypeService() {
  return std::make_shared<ConnectionTypeServiceImpl>();
}

std::shared_ptr<ConnectionStateListener> makeConnectionStateListener() {
  return std::make_shared<ConnectionStateListenerImpl>();
}

void addConnectionTypeService(ioc::ServiceCollection& services) {
  services.addSingletonFactory<ConnectionTypeService>(makeConnectionTypeService);
}

void addConnectionStateListener(ioc::ServiceCollection& services) {
  services.addSingletonFactory<ConnectionStateListener>(makeConnectionStateListener);
}

void addOperationStatusTracker(ioc::ServiceCollection& services) {
  services.addSingletonFactory<OperationStatusTracker>([] { return std::make_shared<OperationStatusTracker>(); });
}

}  // namespace halvex
