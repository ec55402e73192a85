#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/halvex_http_exception.h"
#include "application/env/cloud_configuration.h"
#include "cloud_communication/base/http/default_http_client.h"
#include "cloud_communication/user/token/auth0_token.h"

namespace halvex::cloud {

struct UserTokens {
  Auth0Token accessToken;
  Auth0Token refreshToken;
};

// A token answer without its required fields, or with fields of another type.
class TokenAnswerException : public HalvexException {
public:
  TokenAnswerException() : HalvexException("Unexpected answer from the identity provider") {}
};

// The OAuth 2.0 token and revocation endpoints of the identity provider. No token is attached to
// its own calls; every form value is percent-encoded.
class HalvexAuth0Api {
public:
  HalvexAuth0Api(env::CloudConfiguration configuration, std::shared_ptr<HalvexHttpClient> client);
  // The worker's instance on the current cloud configuration.
  static std::shared_ptr<HalvexAuth0Api> instance();

  QCoro::Task<UserTokens> authenticateWithUserPassword(std::string username, std::string password);
  QCoro::Task<Auth0Token> refreshToken(std::string refreshToken);
  QCoro::Task<Auth0Token> authenticateWithClientCredentials();
  QCoro::Task<void> revokeRefreshToken(std::string refreshToken);

  std::string tokenEndpoint() const;

private:
  QCoro::Task<nlohmann::json> requestToken(std::string form);

  env::CloudConfiguration configuration_;
  std::shared_ptr<HalvexHttpClient> client_;
};

// The identity provider refused a grant as invalid (a revoked or unknown refresh token).
bool isInvalidGrant(const HalvexHttpException& exception);

// The refresh token's fixed lifetime, counted from sign-in.
inline constexpr std::chrono::seconds kRefreshTokenLifetime{2592000};

}  // namespace halvex::cloud
