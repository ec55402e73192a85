#include "cloud_communication/base/http/interceptor/authorization_interceptors.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

AuthorizationInterceptor::AuthorizationInterceptor(std::shared_ptr<AccessTokenProvider> provider,
                                                   logging::LoggerPtr logger)
    : provider_(std::move(provider)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<AuthorizationInterceptor>()) {}

QCoro::Task<HalvexHttpRequest> AuthorizationInterceptor::beforeRequestSent(HalvexHttpRequest request) {
  HttpHeaders headers = request.headers;
  std::optional<Auth0Token> token = co_await provider_->getAccessToken();
  if (!token) {
    logger_->warning("Access token is missing. Request will be sent without Authorization header.");
    co_return request;
  }
  headers.set("Authorization", "Bearer " + token->value);
  HalvexHttpRequest authorised = request.copyWithHeaders(std::move(headers));
  co_return authorised;
}

QCoro::Task<HalvexHttpRequest> GenericAuthorizationInterceptor::beforeRequestSent(HalvexHttpRequest request) {
  HttpHeaders headers = request.headers;
  headers.set("Authorization", type_ + " " + credentials_);
  HalvexHttpRequest authorised = request.copyWithHeaders(std::move(headers));
  co_return authorised;
}

}  // namespace halvex::cloud
