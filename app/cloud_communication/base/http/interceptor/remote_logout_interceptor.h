/*
 * Ties a listener to the statuses that count as a logout for one client; only the response hook is
 * overridden, so requests pass unchanged.
 */
#pragma once
#include <memory>
#include <vector>

#include "application/cloud_communication/remote_logout.h"
#include "cloud_communication/base/http/interceptor/halvex_http_interceptor.h"

namespace halvex::cloud {

// Reports the listed answer statuses of its client as remote logouts.
class RemoteLogoutInterceptor final : public HalvexHttpInterceptor {
public:
  RemoteLogoutInterceptor(std::shared_ptr<RemoteLogoutListener> listener, std::vector<HalvexHttpStatusCode> statuses)
      : listener_(std::move(listener)), statuses_(std::move(statuses)) {}
  QCoro::Task<void> afterResponseReceived(const HalvexHttpResponse& response) override;

private:
  std::shared_ptr<RemoteLogoutListener> listener_;
  // Compared with the enumerated status; an empty list reports nothing.
  std::vector<HalvexHttpStatusCode> statuses_;
};

}  // namespace halvex::cloud
