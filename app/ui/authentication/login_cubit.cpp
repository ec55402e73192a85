/*
 * Runs the sign-in form's logic: checks the two fields, sends one sign-in attempt at a time and
 * turns its outcome into state. Wrong credentials become an error at the password field, while
 * other failures go into loginStatus, which the form shows as a dialog. Success only ends the busy
 * state; AuthenticationNavigator closes the route when the user stream reports the user.
 */
#include "ui/authentication/login_cubit.h"

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "application/use_cases/register/registration.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {
namespace {

// An empty text counts as blank too, since the search finds nothing in it.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// What the log says of a failed attempt; never the password.
// A log template: only the general failure names its cause.
std::string failureLine(cloud::LoginStatus status) {
  using cloud::LoginStatus;
  switch (status) {
    case LoginStatus::accountNotActivated: return "User authentication failed with account not being activated";
    case LoginStatus::tooManyRequests: return "User authentication failed with too many requests";
    case LoginStatus::wrongCredentials: return "User authentication failed with invalid credentials";
    case LoginStatus::noInternetConnection: return "User authentication failed with no internet connection";
    case LoginStatus::cloudUnavailable: return "User authentication failed with unavailable cloud";
    default: break;
  }
  return "User authentication failed with {Cause}";
}

}  // namespace

LoginFormError LoginFormValidator::validateEmailAddress(const std::string& text) {
  // Checked before the format, so an empty field reads as required and not as an invalid address.
  if (blank(text)) return LoginFormError::required;
  if (!cloud::Validators::email(text)) return LoginFormError::invalidEmail;
  return LoginFormError::noError;
}

LoginFormError LoginFormValidator::validatePassword(const std::string& text) {
  return blank(text) ? LoginFormError::required : LoginFormError::noError;
}

LoginCubit::LoginCubit(std::shared_ptr<cloud::AuthenticationService> authentication)
    : SafeCubit(LoginState{}),
      authentication_(std::move(authentication)),
      logger_(logging::LoggerFactoryInstance::getLogger<LoginCubit>()) {}

void LoginCubit::emitWith(const std::function<void(LoginState&)>& change) {
  LoginState next = state();
  change(next);
  emitState(std::move(next));
}

void LoginCubit::validateEmailField(const std::string& text) {
  emitWith([&](LoginState& s) {
    s.emailInputError = LoginFormValidator::validateEmailAddress(text);
    // The form opens a dialog for an emission whose status is not unknown. Without this reset,
    // leaving a field after a failure would open the old dialog again.
    s.loginStatus = cloud::LoginStatus::unknown;
  });
}

void LoginCubit::validatePasswordField(const std::string& text) {
  emitWith([&](LoginState& s) {
    s.passwordInputError = LoginFormValidator::validatePassword(text);
    s.loginStatus = cloud::LoginStatus::unknown;
  });
}

void LoginCubit::onHidePasswordToggle() {
  emitWith([](LoginState& s) {
    s.passwordIsHidden = !s.passwordIsHidden;
    s.loginStatus = cloud::LoginStatus::unknown;
  });
}

// The input is taken by value because the coroutine outlives the caller's temporary.
QCoro::Task<void> LoginCubit::onLoginRequest(cloud::LoginInput input) {
  const auto keepAlive = weak_from_this().lock();
  // Both fields are checked, so a submit with two empty fields marks both at once.
  validateEmailField(input.username);
  validatePasswordField(input.password);
  if (state().emailInputError != LoginFormError::noError || state().passwordInputError != LoginFormError::noError)
    co_return;
  // Enter in the password field can submit again while an attempt runs; the field errors are
  // refreshed, but no second request goes out.
  if (state().loginRequestIsBeingProcessed) co_return;
  emitWith([](LoginState& s) { s.loginRequestIsBeingProcessed = true; });
  // Stays in force if the attempt throws, so that ends as a failure too.
  cloud::LoginStatus status = cloud::LoginStatus::unknownError;
  // A failed attempt whose clean-up fails too throws instead of answering: the request still
  // ends, as a failure the dialog shows.
  std::exception_ptr thrown;
  try {
    auto authenticating = authentication_->authenticate(input.username, input.password);
    const auto result = co_await std::move(authenticating);
    status = cloud::loginStatusOf(result);
    // The error response is read only for an attempt that did not succeed.
    if (status != cloud::LoginStatus::successful) {
      logger_->error(failureLine(status), {describeThrown(result.errorResponse()->exception().rootCause())});
    }
  } catch (...) {
    thrown = std::current_exception();
  }
  if (thrown) logger_->error("User authentication failed with {Cause}", {describeThrown(thrown)});
  // A result after the route was left changes nothing: emissions of a closed holder are dropped.
  emitWith([status](LoginState& s) {
    s.loginRequestIsBeingProcessed = false;
    // loginStatus stays unknown here, so the form marks the field and opens no dialog.
    if (status == cloud::LoginStatus::wrongCredentials) s.passwordInputError = LoginFormError::wrongCredentials;
    else if (status != cloud::LoginStatus::successful) s.loginStatus = status;
  });
}

}  // namespace halvex::ui
