#pragma once
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/halvex_cloud_user.h"
#include "shared/results/result.h"
#include "shared/async/stream.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/exceptions/typed_error.h"

namespace halvex::cloud {

struct LoginInput {
  std::string username;
  std::string password;
  bool operator==(const LoginInput&) const = default;
  // Names the user, never the password.
  std::string toString() const { return "LoginInput(username: " + username + ")"; }
};

enum class LoginStatus {
  unknown,
  successful,
  wrongCredentials,
  tooManyRequests,
  accountNotActivated,
  noInternetConnection,
  cloudUnavailable,
  unknownError,
};

class AuthenticationException : public HalvexException {
  using HalvexException::HalvexException;
};

// The identity provider refused the user name and password.
class InvalidCredentialsException : public AuthenticationException {
public:
  explicit InvalidCredentialsException(std::exception_ptr cause)
      : AuthenticationException("Invalid credentials", std::move(cause)) {}
};

class TooManyRequestsException : public AuthenticationException {
public:
  explicit TooManyRequestsException(std::exception_ptr cause)
      : AuthenticationException("Too many requests", std::move(cause)) {}
};

class AccountNotActivatedException : public AuthenticationException {
public:
  AccountNotActivatedException() : AuthenticationException("Account not activated") {}
  static const AccountNotActivatedException& instance();
};

// "Authentication failed", "Authentication check failed", "Revoking authentication failed".
class GeneralAuthenticationException : public AuthenticationException {
  using AuthenticationException::AuthenticationException;
};

using AuthenticationError = TypedError<AuthenticationException>;

// How the sign-in screen reads the outcome of one attempt.
LoginStatus loginStatusOf(const Result<bool, AuthenticationError>& result);

// Sign-in, the sign-in state and sign-out.
class AuthenticationService {
public:
  virtual ~AuthenticationService() = default;
  // A failed sign-in leaves no token and no cached user behind.
  virtual QCoro::Task<Result<bool, AuthenticationError>> authenticate(std::string username, std::string password) = 0;
  virtual QCoro::Task<bool> isAuthenticated() = 0;
  // Revokes the refresh token when valid and removes every token and the cached user; fails with
  // "Revoking authentication failed" (after removing everything) when the revocation failed.
  virtual QCoro::Task<void> revokeAuthentication() = 0;
  virtual QCoro::Task<std::optional<HalvexCloudUserDto>> getUser() = 0;
  virtual Stream<std::optional<HalvexCloudUserDto>> userStream() = 0;
};

}  // namespace halvex::cloud
