#pragma once
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "cloud_communication/base/http/halvex_http_request.h"

namespace halvex::cloud {

// Sees every request before it is sent and every response (failures included) after it arrives.
class HalvexHttpInterceptor {
public:
  virtual ~HalvexHttpInterceptor() = default;
  virtual QCoro::Task<HalvexHttpRequest> beforeRequestSent(HalvexHttpRequest request) { co_return request; }
  virtual QCoro::Task<void> afterResponseReceived(const HalvexHttpResponse& /*response*/) { co_return; }
  // Asked once per call when the server answered 401: true when this interceptor has renewed the
  // credentials of the refused request, which then goes out once more. The refused answer itself
  // reaches no interceptor in that case.
  virtual QCoro::Task<bool> renewAfterRefusal(const HalvexHttpRequest& /*refused*/) { co_return false; }
};

using InterceptorList = std::vector<std::shared_ptr<HalvexHttpInterceptor>>;

}  // namespace halvex::cloud
