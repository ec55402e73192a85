#pragma once
#include <optional>

#include "domain/device/connection_type.h"
#include "shared/async/stream.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

// The connection kind chosen in the connect hub; screens and rules read it.
class ConnectionTypeService {
public:
  virtual ~ConnectionTypeService() = default;
  virtual std::optional<ConnectionType> connectionType() const = 0;
  // Publishes only a change: setting the current kind again publishes nothing.
  virtual void setConnectionType(ConnectionType type) = 0;
  virtual Stream<ConnectionType> connectionTypeStream() const = 0;
};

// Carries the state of the current device link from the connectors to the flows.
class ConnectionStateListener {
public:
  virtual ~ConnectionStateListener() = default;
  virtual std::optional<ConnectionState> connectionState() const = 0;
  // A repeated connectionLost is published once; repeated connected/reconnected each time.
  virtual void onConnectionStateChanged(ConnectionState state) = 0;
  virtual Stream<ConnectionState> connectionStateStream() const = 0;
};

// Long device operations poll it between steps and end early once it says cancelled.
class OperationStatusTracker {
public:
  virtual ~OperationStatusTracker() = default;
  std::optional<OperationStatus> status;
  bool isCancelled() const { return status == OperationStatus::cancelled; }
};

void addConnectionTypeService(ioc::ServiceCollection& services);
void addConnectionStateListener(ioc::ServiceCollection& services);
void addOperationStatusTracker(ioc::ServiceCollection& services);

// Each builds a holder with its own new broadcast stream.
std::shared_ptr<ConnectionTypeService> makeConnectionTypeService();
std::shared_ptr<ConnectionStateListener> makeConnectionStateListener();

}  // namespace halvex
