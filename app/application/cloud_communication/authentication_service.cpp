/*
 * Keeps the shared not-activated error and maps a sign-in result to the status the screen shows,
 * first by the error's own type, then by its root cause.
 */
#include "application/cloud_communication/authentication_service.h"

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "shared/exceptions/thrown.h"

namespace halvex::cloud {

const AccountNotActivatedException& AccountNotActivatedException::instance() {
  static const AccountNotActivatedException shared;
  return shared;
}

LoginStatus loginStatusOf(const Result<bool, AuthenticationError>& result) {
  if (result.isSuccess()) return LoginStatus::successful;
  const auto& error = *result.errorResponse();
  if (error.is<InvalidCredentialsException>()) return LoginStatus::wrongCredentials;
  if (error.is<TooManyRequestsException>()) return LoginStatus::tooManyRequests;
  if (error.is<AccountNotActivatedException>()) return LoginStatus::accountNotActivated;
  // None of the three kinds above matched, so the reason may sit deeper: an error rooted in
  // NoConnectionException reads as noInternetConnection, while an unrecognised cause ends as
  // unknownError.
  const auto& cause = error.exception().rootCause();
  if (isThrownOfType<NoConnectionException>(cause)) return LoginStatus::noInternetConnection;
  if (isThrownOfType<CloudUnavailableException>(cause)) return LoginStatus::cloudUnavailable;
  return LoginStatus::unknownError;
}

}  // namespace halvex::cloud
