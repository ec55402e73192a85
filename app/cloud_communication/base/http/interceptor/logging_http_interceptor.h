#pragma once
#include "cloud_communication/base/http/interceptor/halvex_http_interceptor.h"
#include "halvex_logging/logger.h"

namespace halvex::cloud {

// One debug line per request and per response: method, address, status, duration. Never headers
// or bodies, so no token, credential or password reaches a log.
class LoggingHttpInterceptor final : public HalvexHttpInterceptor {
public:
  explicit LoggingHttpInterceptor(logging::LoggerPtr logger = nullptr);
  QCoro::Task<HalvexHttpRequest> beforeRequestSent(HalvexHttpRequest request) override;
  QCoro::Task<void> afterResponseReceived(const HalvexHttpResponse& response) override;

private:
  logging::LoggerPtr logger_;
};

}  // namespace halvex::cloud
