/*
 * Reports a remote logout to the log search and to the stream's subscribers, and registers the
 * listener as a singleton.
 */
#include "cloud_communication/base/remote_logout_listener_impl.h"

#include "shared/async/tasks.h"

namespace halvex::cloud {

void RemoteLogoutListenerImpl::onRemoteLogout(RemoteLogoutCause cause) {
  // Has to stay ahead of the next line, which moves cause away and leaves nothing reliable to
  // submit.
  fireAndForget(logSearch_->submitRemoteLogout(cause));
  causes_.add(std::move(cause));
}

std::shared_ptr<RemoteLogoutListener> RemoteLogoutListenerFactory::create(ioc::ServiceProvider& provider) {
  return std::make_shared<RemoteLogoutListenerImpl>(provider.get<LogSearchEventsService>());
}

ioc::ServiceCollection& addRemoteLogoutListener(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<RemoteLogoutListener>(
      [](ioc::ServiceProvider& provider) { return RemoteLogoutListenerFactory::create(provider); });
}

}  // namespace halvex::cloud
