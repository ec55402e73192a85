#pragma once
#include <functional>
#include <memory>

#include "application/cloud_communication/remote_logout.h"
#include "cloud_communication/user/token/auth0_token_repository.h"
#include "cloud_communication/user/token/halvex_auth0_api.h"
#include "halvex_logging/logger.h"

namespace halvex::cloud {

// Reports a sign-in the identity provider no longer accepts; may be empty.
using RemoteLogoutReporter = std::function<void(RemoteLogoutCause)>;

// The signed-in user's access token, refreshed with the refresh token when it has expired. A
// refresh refused as invalid_grant clears every token and reports a remote logout, then fails.
class UserAccessTokenProvider final : public AccessTokenProvider {
public:
  UserAccessTokenProvider(std::shared_ptr<HalvexAuth0Api> api, std::shared_ptr<Auth0TokenRepository> tokens,
                          RemoteLogoutReporter reportRemoteLogout = {}, logging::LoggerPtr logger = nullptr);
  QCoro::Task<std::optional<Auth0Token>> getAccessToken() override;
  // Refreshes with the stored refresh token, unless another call stored a new token meanwhile.
  QCoro::Task<std::optional<Auth0Token>> renewAccessToken(std::string refused) override;

private:
  QCoro::Task<std::optional<Auth0Token>> refreshed(std::optional<Auth0Token> fallback);

  std::shared_ptr<HalvexAuth0Api> api_;
  std::shared_ptr<Auth0TokenRepository> tokens_;
  RemoteLogoutReporter reportRemoteLogout_;
  logging::LoggerPtr logger_;
};

// The program's own machine-to-machine token, fetched when missing or expired.
class M2mAccessTokenProvider final : public AccessTokenProvider {
public:
  M2mAccessTokenProvider(std::shared_ptr<HalvexAuth0Api> api, std::shared_ptr<Auth0TokenRepository> tokens,
                         logging::LoggerPtr logger = nullptr);
  QCoro::Task<std::optional<Auth0Token>> getAccessToken() override;
  // Fetches a new token, unless another call stored one meanwhile.
  QCoro::Task<std::optional<Auth0Token>> renewAccessToken(std::string refused) override;

private:
  QCoro::Task<std::optional<Auth0Token>> fetched();

  std::shared_ptr<HalvexAuth0Api> api_;
  std::shared_ptr<Auth0TokenRepository> tokens_;
  logging::LoggerPtr logger_;
};

// The user's token while a user is signed in (a refresh token younger than 30 days), else the
// machine-to-machine token.
class HybridAccessTokenProvider final : public AccessTokenProvider {
public:
  HybridAccessTokenProvider(std::shared_ptr<HalvexAuth0Api> api, std::shared_ptr<Auth0TokenRepository> tokens,
                            RemoteLogoutReporter reportRemoteLogout = {}, logging::LoggerPtr logger = nullptr);
  QCoro::Task<std::optional<Auth0Token>> getAccessToken() override;
  QCoro::Task<std::optional<Auth0Token>> renewAccessToken(std::string refused) override;

private:
  // The user's provider while a user is signed in, else the machine's.
  QCoro::Task<AccessTokenProvider*> current();

  std::shared_ptr<Auth0TokenRepository> tokens_;
  UserAccessTokenProvider user_;
  M2mAccessTokenProvider machine_;
  logging::LoggerPtr logger_;
};

// Removes the machine-to-machine token, the user access token and the user refresh token, in
// this order (sign-out, a refused refresh).
QCoro::Task<void> clearAllTokens(Auth0TokenRepository& tokens);

}  // namespace halvex::cloud
