/*
 * Puts the Authorization header on outgoing requests, either with a bearer token asked from the
 * provider for every request or with fixed credentials. When the client reports a 401, the bearer
 * variant cuts the refused token out of the header and asks the provider for another; the client
 * then repeats the request, and beforeRequestSent asks for the token anew.
 */
#include "cloud_communication/base/http/interceptor/authorization_interceptors.h"

#include "shared/async/uncaught.h"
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

QCoro::Task<bool> AuthorizationInterceptor::renewAfterRefusal(const HalvexHttpRequest& refused) {
  const std::string bearer = "Bearer ";
  const auto sent = refused.headers.get("Authorization");
  // Without a bearer header there is nothing to renew: the request went out without a token, or
  // with another scheme.
  if (!sent || sent->rfind(bearer, 0) != 0) co_return false;
  const std::string refusedToken = sent->substr(bearer.size());
  logger_->info("Access token refused by the server; getting a new one.");
  std::optional<Auth0Token> renewed;
  try {
    auto renewing = provider_->renewAccessToken(refusedToken);
    renewed = co_await std::move(renewing);
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    logger_->warning("No new access token: {Error}", {describeException(std::current_exception())});
    co_return false;
  }
  // An unchanged token would be refused again, so only a different one counts as renewed.
  co_return renewed && renewed->value != refusedToken;
}

QCoro::Task<HalvexHttpRequest> GenericAuthorizationInterceptor::beforeRequestSent(HalvexHttpRequest request) {
  HttpHeaders headers = request.headers;
  headers.set("Authorization", type_ + " " + credentials_);
  HalvexHttpRequest authorised = request.copyWithHeaders(std::move(headers));
  co_return authorised;
}

}  // namespace halvex::cloud
