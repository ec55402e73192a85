/*
 * Signs the user in and out, and answers whether someone is signed in. authenticate exchanges name
 * and password for tokens, saves them and then loads the user. If a step fails, the error is
 * turned into an AuthenticationError and the sign-in is undone through revokeAuthentication. The
 * stored refresh token is what isAuthenticated and getUser go by.
 */
#include "cloud_communication/user/service/authentication_service_impl.h"

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "cloud_communication/user/token/access_token_providers.h"

namespace halvex::cloud {

AuthenticationServiceImpl::AuthenticationServiceImpl(std::shared_ptr<HalvexAuth0Api> api,
                                                     std::shared_ptr<Auth0TokenRepository> tokens,
                                                     std::shared_ptr<UserService> users)
    : api_(std::move(api)), tokens_(std::move(tokens)), users_(std::move(users)) {}

QCoro::Task<Result<bool, AuthenticationError>> AuthenticationServiceImpl::authenticate(std::string username,
                                                                                      std::string password) {
  using R = Result<bool, AuthenticationError>;
  std::optional<AuthenticationError> error;
  try {
    // Only the identity provider's refusal means wrong credentials; a 403 of the user API
    // afterwards is another failure.
    std::optional<UserTokens> tokens;
    try {
      tokens = co_await api_->authenticateWithUserPassword(username, password);
    } catch (const HalvexHttpException& e) {
      // A 403 here becomes InvalidCredentialsException, while a 403 from loading the user falls to
      // the outer handler and becomes GeneralAuthenticationException. Other statuses are rethrown
      // to that handler.
      if (e.statusCode() == HalvexHttpStatusCode::forbidden)
        error = AuthenticationError::of(InvalidCredentialsException(std::current_exception()));
      else if (e.statusCode() == HalvexHttpStatusCode::tooManyRequests)
        error = AuthenticationError::of(TooManyRequestsException(std::current_exception()));
      else
        throw;
    }
    if (!error) {
      // The tokens are saved before the user is loaded, because the user API is called with the
      // user's token.
      co_await tokens_->saveUserAccessToken(tokens->accessToken);
      co_await tokens_->saveUserRefreshToken(tokens->refreshToken);
      co_await users_->loadUserFromCloud();
    }
  } catch (const HalvexHttpException& e) {
    if (e.statusCode() == HalvexHttpStatusCode::tooManyRequests)
      error = AuthenticationError::of(TooManyRequestsException(std::current_exception()));
    else
      error = AuthenticationError::of(GeneralAuthenticationException(
          "Authentication failed", cloudErrorFromHttpException(e).pointer()));
  } catch (const AuthenticationException&) {
    error = AuthenticationError::fromCurrent();
  } catch (const std::logic_error&) {
    // Has to stand before the catch-all, which would otherwise turn it into a failed sign-in. It
    // leaves without revoking anything.
    throw;  // a programming error
  } catch (...) {
    error = AuthenticationError::of(GeneralAuthenticationException("Authentication failed", std::current_exception()));
  }
  if (!error) co_return R::success(true);
  // Reached after every handled failure, wrong credentials included, so a session stored earlier
  // is ended as well. It stands outside the handlers because co_await is not allowed in them.
  co_await revokeAuthentication();
  co_return R::error(*error);
}

// True only for a refresh token that is present and not expired; the access token plays no part. A
// failing read throws, so it is not mistaken for being signed out.
QCoro::Task<bool> AuthenticationServiceImpl::isAuthenticated() {
  std::optional<Auth0Token> refresh;
  try {
    refresh = co_await tokens_->getUserRefreshToken();
  } catch (...) {
    throw GeneralAuthenticationException("Authentication check failed", std::current_exception());
  }
  co_return refresh && !refresh->isExpired();
}

QCoro::Task<void> AuthenticationServiceImpl::revokeAuthentication() {
  std::exception_ptr failure;
  try {
    std::optional<Auth0Token> refresh = co_await tokens_->getUserRefreshToken();
    // A missing or expired token is not sent for revoking.
    if (refresh && !refresh->isExpired()) co_await api_->revokeRefreshToken(refresh->value);
  } catch (...) {
    failure = std::current_exception();
  }
  // The local data is cleared even if the remote call failed; only then is the kept failure
  // thrown.
  co_await clearAllTokens(*tokens_);
  co_await users_->clearUser();
  if (failure) throw GeneralAuthenticationException("Revoking authentication failed", failure);
}

QCoro::Task<std::optional<HalvexCloudUserDto>> AuthenticationServiceImpl::getUser() {
  const bool authenticated = co_await isAuthenticated();
  if (!authenticated) co_return std::nullopt;
  HalvexCloudUserDto user = co_await users_->getUser();
  co_return std::optional<HalvexCloudUserDto>(user);
}

// The UserService is built inside the factory, so this one authentication service holds it and
// passes on its user stream.
ioc::ServiceCollection& addAuthenticationService(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<AuthenticationService>([](ioc::ServiceProvider& provider) {
    return std::make_shared<AuthenticationServiceImpl>(
        HalvexAuth0Api::instance(), DefaultAuth0TokenRepository::instance(),
        std::make_shared<UserService>(provider.get<HalvexCloudUserRepository>()));
  });
}

}  // namespace halvex::cloud
