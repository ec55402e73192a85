#pragma once
#include <memory>
#include <string>

#include "cloud_communication/base/http/interceptor/halvex_http_interceptor.h"
#include "cloud_communication/user/token/auth0_token.h"
#include "halvex_logging/logger.h"

namespace halvex::cloud {

// Sets "Authorization: Bearer <token>" from the provider; without a token the request goes out
// as it came, after a warning. A failure of the provider ends the call before anything is sent.
class AuthorizationInterceptor final : public HalvexHttpInterceptor {
public:
  explicit AuthorizationInterceptor(std::shared_ptr<AccessTokenProvider> provider, logging::LoggerPtr logger = nullptr);
  QCoro::Task<HalvexHttpRequest> beforeRequestSent(HalvexHttpRequest request) override;
  // A refused bearer token is renewed once through the provider; a failing renewal leaves the
  // refusal as it was.
  QCoro::Task<bool> renewAfterRefusal(const HalvexHttpRequest& refused) override;

private:
  std::shared_ptr<AccessTokenProvider> provider_;
  logging::LoggerPtr logger_;
};

// Sets "Authorization: <type> <credentials>", as granted for a per-device API.
class GenericAuthorizationInterceptor final : public HalvexHttpInterceptor {
public:
  GenericAuthorizationInterceptor(std::string type, std::string credentials)
      : type_(std::move(type)), credentials_(std::move(credentials)) {}
  QCoro::Task<HalvexHttpRequest> beforeRequestSent(HalvexHttpRequest request) override;

private:
  std::string type_;
  std::string credentials_;
};

}  // namespace halvex::cloud
