/*
 * Supplies access tokens to authorised requests, taking a stored one where it is still valid and
 * otherwise asking the identity provider and saving the answer. The user provider trades the
 * refresh token for a new access token, and the machine provider signs in with client credentials.
 * The hybrid one holds both and picks between them anew on each call, by whether a usable refresh
 * token is stored. All three work on the same token repository, which is how a token saved by one
 * call becomes visible to the next.
 */
#include "cloud_communication/user/token/access_token_providers.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

template <typename T>
static logging::LoggerPtr loggerOr(logging::LoggerPtr logger) {
  return logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<T>();
}

// The deletions run one after another, so if one throws, the tokens after it stay stored. While
// the refresh token remains, HybridAccessTokenProvider still treats the user as signed in.
QCoro::Task<void> clearAllTokens(Auth0TokenRepository& tokens) {
  co_await tokens.deleteM2MAccessToken();
  co_await tokens.deleteUserAccessToken();
  co_await tokens.deleteUserRefreshToken();
}

UserAccessTokenProvider::UserAccessTokenProvider(std::shared_ptr<HalvexAuth0Api> api,
                                                 std::shared_ptr<Auth0TokenRepository> tokens,
                                                 RemoteLogoutReporter reportRemoteLogout, logging::LoggerPtr logger)
    : api_(std::move(api)),
      tokens_(std::move(tokens)),
      reportRemoteLogout_(std::move(reportRemoteLogout)),
      logger_(loggerOr<UserAccessTokenProvider>(std::move(logger))) {}

// A token stored by another call since `refused` was sent, if it is still valid.
static bool isNewerThanRefused(const std::optional<Auth0Token>& stored, const std::string& refused) {
  // With "A" refused, a stored valid "B" is used as it is; a stored "A", an expired "B" or no
  // token at all leads to a renewal.
  return stored && !stored->isExpired() && stored->value != refused;
}

QCoro::Task<std::optional<Auth0Token>> UserAccessTokenProvider::getAccessToken() {
  std::optional<Auth0Token> access = co_await tokens_->getUserAccessToken();
  if (access && !access->isExpired()) {
    logger_->debug("Found valid access token in cache.");
    co_return access;
  }
  // The expired token, or none, is handed on as the fallback and is what the caller gets when no
  // usable refresh token exists.
  auto refreshing = refreshed(access);
  co_return co_await std::move(refreshing);
}

QCoro::Task<std::optional<Auth0Token>> UserAccessTokenProvider::renewAccessToken(std::string refused) {
  std::optional<Auth0Token> access = co_await tokens_->getUserAccessToken();
  if (isNewerThanRefused(access, refused)) co_return access;
  // No fallback here: the stored token may be the very one the server refused, so without a
  // refresh token the answer is none.
  auto refreshing = refreshed(std::nullopt);
  co_return co_await std::move(refreshing);
}

QCoro::Task<std::optional<Auth0Token>> UserAccessTokenProvider::refreshed(std::optional<Auth0Token> fallback) {
  std::optional<Auth0Token> refresh = co_await tokens_->getUserRefreshToken();
  if (!refresh || refresh->isExpired()) co_return fallback;
  logger_->debug("Found valid refresh token in cache.");
  // The clean-up needs co_await, which a catch handler cannot contain. The exception and its cause
  // are therefore kept here and dealt with after the handler.
  std::exception_ptr refused;
  std::optional<RemoteLogoutCause> cause;
  try {
    Auth0Token renewed = co_await api_->refreshToken(refresh->value);
    // Only the access token is replaced; the refresh token and its expiry stay as they were
    // stored.
    co_await tokens_->saveUserAccessToken(renewed);
    co_return renewed;
  } catch (const HalvexHttpException& e) {
    // Failures other than invalid_grant, such as a server error, say nothing about the sign-in, so
    // they pass through and the tokens stay.
    if (!isInvalidGrant(e)) throw;
    refused = std::current_exception();
    cause = RemoteLogoutCause{api_->tokenEndpoint(), e.statusCode().value_or(HalvexHttpStatusCode::unknown)};
  }
  // The identity provider no longer accepts this sign-in: leave no half-signed-in user behind.
  logger_->info("Refresh token refused by the identity provider; signing out.");
  // Tokens go before the report, so the reporter's callback finds the user already signed out. If
  // clearing throws, that exception replaces the refusal and nothing is reported.
  co_await clearAllTokens(*tokens_);
  if (reportRemoteLogout_) reportRemoteLogout_(*cause);
  // The caller receives the provider's original HTTP exception, not an empty token.
  std::rethrow_exception(refused);
}

M2mAccessTokenProvider::M2mAccessTokenProvider(std::shared_ptr<HalvexAuth0Api> api,
                                               std::shared_ptr<Auth0TokenRepository> tokens, logging::LoggerPtr logger)
    : api_(std::move(api)), tokens_(std::move(tokens)), logger_(loggerOr<M2mAccessTokenProvider>(std::move(logger))) {}

QCoro::Task<std::optional<Auth0Token>> M2mAccessTokenProvider::getAccessToken() {
  std::optional<Auth0Token> cached = co_await tokens_->getM2MAccessToken();
  if (cached && !cached->isExpired()) {
    logger_->debug("Found valid access token in cache.");
    co_return cached;
  }
  auto fetching = fetched();
  co_return co_await std::move(fetching);
}

QCoro::Task<std::optional<Auth0Token>> M2mAccessTokenProvider::renewAccessToken(std::string refused) {
  std::optional<Auth0Token> cached = co_await tokens_->getM2MAccessToken();
  if (isNewerThanRefused(cached, refused)) co_return cached;
  auto fetching = fetched();
  co_return co_await std::move(fetching);
}

QCoro::Task<std::optional<Auth0Token>> M2mAccessTokenProvider::fetched() {
  // A failed request leaves through here as an exception, before anything is saved.
  Auth0Token fetched = co_await api_->authenticateWithClientCredentials();
  co_await tokens_->saveM2MAccessToken(fetched);
  std::optional<Auth0Token> result = fetched;
  co_return result;
}

HybridAccessTokenProvider::HybridAccessTokenProvider(std::shared_ptr<HalvexAuth0Api> api,
                                                     std::shared_ptr<Auth0TokenRepository> tokens,
                                                     RemoteLogoutReporter reportRemoteLogout, logging::LoggerPtr logger)
    : tokens_(tokens),
      user_(api, tokens, std::move(reportRemoteLogout)),
      machine_(api, tokens),
      logger_(loggerOr<HybridAccessTokenProvider>(std::move(logger))) {}

// Decides by the refresh token, not the access token, so a user whose access token has just
// expired still counts as signed in. The pointer refers to a member and is valid only as long as
// this object.
QCoro::Task<AccessTokenProvider*> HybridAccessTokenProvider::current() {
  std::optional<Auth0Token> refresh = co_await tokens_->getUserRefreshToken();
  if (refresh && !refresh->isExpired()) {
    logger_->debug("User is logged in. Using UserAccessTokenProvider.");
    co_return &user_;
  }
  logger_->debug("User is not logged in. Using M2mAccessTokenProvider.");
  co_return &machine_;
}

QCoro::Task<std::optional<Auth0Token>> HybridAccessTokenProvider::getAccessToken() {
  AccessTokenProvider* provider = co_await current();
  std::optional<Auth0Token> token = co_await provider->getAccessToken();
  co_return token;
}

QCoro::Task<std::optional<Auth0Token>> HybridAccessTokenProvider::renewAccessToken(std::string refused) {
  // The choice is made again rather than remembered from getAccessToken. If the user signed out in
  // between, the refused user token reaches the machine provider, where a valid stored machine
  // token differs from it and is returned without a fetch.
  AccessTokenProvider* provider = co_await current();
  std::optional<Auth0Token> token = co_await provider->renewAccessToken(std::move(refused));
  co_return token;
}

}  // namespace halvex::cloud
