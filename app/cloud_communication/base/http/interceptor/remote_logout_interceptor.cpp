/*
 * Looks up the answer's status in the configured list and calls the listener before the client
 * throws for a failure status.
 */
#include "cloud_communication/base/http/interceptor/remote_logout_interceptor.h"

#include <algorithm>

namespace halvex::cloud {

QCoro::Task<void> RemoteLogoutInterceptor::afterResponseReceived(const HalvexHttpResponse& response) {
  if (std::find(statuses_.begin(), statuses_.end(), response.statusCode) != statuses_.end())
    listener_->onRemoteLogout(RemoteLogoutCause{response.request.uri, response.statusCode});
  co_return;
}

}  // namespace halvex::cloud
