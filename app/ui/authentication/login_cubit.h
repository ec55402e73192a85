#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/authentication_service.h"
#include "halvex_logging/logger.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

enum class LoginFormError { noError, required, invalidEmail, wrongCredentials };

struct LoginState {
  LoginFormError emailInputError = LoginFormError::noError;
  LoginFormError passwordInputError = LoginFormError::noError;
  bool passwordIsHidden = true;
  bool loginRequestIsBeingProcessed = false;
  // Only unknown and the failures shown as dialogs are kept here.
  cloud::LoginStatus loginStatus = cloud::LoginStatus::unknown;
  bool operator==(const LoginState&) const = default;
};

struct LoginFormValidator {
  static LoginFormError validateEmailAddress(const std::string& text);
  // The sign-in form has no password rules beyond "not blank".
  static LoginFormError validatePassword(const std::string& text);
};

// The sign-in form's state: field errors, the hidden password and one attempt at a time.
class LoginCubit final : public SafeCubit<LoginState>, public std::enable_shared_from_this<LoginCubit> {
public:
  explicit LoginCubit(std::shared_ptr<cloud::AuthenticationService> authentication);

  QCoro::Task<void> onLoginRequest(cloud::LoginInput input);
  void validateEmailField(const std::string& text);
  void validatePasswordField(const std::string& text);
  void onHidePasswordToggle();

private:
  void emitWith(const std::function<void(LoginState&)>& change);

  std::shared_ptr<cloud::AuthenticationService> authentication_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::ui
