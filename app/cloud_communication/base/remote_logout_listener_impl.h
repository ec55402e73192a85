#pragma once
#include <memory>

#include "application/cloud_communication/remote_logout.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// The one process-wide listener: each cause goes to the log search (not awaited, so a slow
// submission does not hold up the call) and to every current subscriber.
class RemoteLogoutListenerImpl final : public RemoteLogoutListener {
public:
  explicit RemoteLogoutListenerImpl(std::shared_ptr<LogSearchEventsService> logSearch) : logSearch_(std::move(logSearch)) {}
  void onRemoteLogout(RemoteLogoutCause cause) override;
  Stream<RemoteLogoutCause> onRemoteLogoutStream() override { return causes_.stream(); }

private:
  std::shared_ptr<LogSearchEventsService> logSearch_;
  BroadcastSubject<RemoteLogoutCause> causes_;
};

class RemoteLogoutListenerFactory {
public:
  static std::shared_ptr<RemoteLogoutListener> create(ioc::ServiceProvider& provider);
};

ioc::ServiceCollection& addRemoteLogoutListener(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
