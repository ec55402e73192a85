/*
 * Declares the authentication service, which joins the identity provider's API, the token store
 * and the user service. A sign-in passes through them in that order, and a sign-out clears both
 * the tokens and the user.
 */
#pragma once
#include <memory>

#include "application/cloud_communication/authentication_service.h"
#include "cloud_communication/user/service/user_service.h"
#include "cloud_communication/user/token/auth0_token_repository.h"
#include "cloud_communication/user/token/halvex_auth0_api.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

class AuthenticationServiceImpl final : public AuthenticationService {
public:
  AuthenticationServiceImpl(std::shared_ptr<HalvexAuth0Api> api, std::shared_ptr<Auth0TokenRepository> tokens,
                            std::shared_ptr<UserService> users);

  // Expected failures come back in the Result; a std::logic_error is thrown through.
  QCoro::Task<Result<bool, AuthenticationError>> authenticate(std::string username, std::string password) override;
  QCoro::Task<bool> isAuthenticated() override;
  QCoro::Task<void> revokeAuthentication() override;
  // Nullopt when nobody is signed in; otherwise the user service supplies the user.
  QCoro::Task<std::optional<HalvexCloudUserDto>> getUser() override;
  Stream<std::optional<HalvexCloudUserDto>> userStream() override { return users_->userStream(); }

private:
  std::shared_ptr<HalvexAuth0Api> api_;
  std::shared_ptr<Auth0TokenRepository> tokens_;
  std::shared_ptr<UserService> users_;
};

ioc::ServiceCollection& addAuthenticationService(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
