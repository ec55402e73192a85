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
};

using InterceptorList = std::vector<std::shared_ptr<HalvexHttpInterceptor>>;

}  // namespace halvex::cloud
