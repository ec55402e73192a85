#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/use_cases/register/registration.h"
#include "halvex_logging/logger.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

enum class RegisterFormError { noError, required, invalidEmail, invalidPassword, passwordsDoNotMatch };

struct RegisterState {
  RegisterFormError firstNameInputError = RegisterFormError::noError;
  RegisterFormError lastNameInputError = RegisterFormError::noError;
  RegisterFormError emailInputError = RegisterFormError::noError;
  RegisterFormError passwordInputError = RegisterFormError::noError;
  RegisterFormError confirmPasswordInputError = RegisterFormError::noError;
  RegisterFormError countryInputError = RegisterFormError::noError;
  RegisterFormError jobFunctionInputError = RegisterFormError::noError;
  RegisterFormError captchaInputError = RegisterFormError::noError;
  std::optional<cloud::Captcha> captcha;
  cloud::CaptchaState captchaState = cloud::CaptchaState::loading;
  bool registerButtonIsDisabled = true;
  bool showRegistrationSuccessfulToast = false;    // one-shot
  bool showRegistrationUnsuccessfulToast = false;  // one-shot
  bool registerRequestIsBeingProcessed = false;
  bool operator==(const RegisterState&) const;
};

struct RegisterFormValidator {
  // Also the rule of the last name and the captcha solution.
  static RegisterFormError validateFirstNameInput(const std::string& text);
  static RegisterFormError validateEmailAddress(const std::string& text);
  static RegisterFormError validatePassword(const std::string& text);
  static RegisterFormError validateConfirmPassword(const std::string& password, const std::string& confirmation);
  // Also the rule of the job function.
  template <typename T>
  static RegisterFormError validateChoice(const std::optional<T>& choice) {
    return choice ? RegisterFormError::noError : RegisterFormError::required;
  }
  static bool validateRegisterInput(const cloud::RegisterInput& input);
};

// The registration form's state: field errors when a field is left, "Register" enabled exactly
// when every required field holds, the captcha, and one submission at a time.
class RegisterCubit final : public SafeCubit<RegisterState>, public std::enable_shared_from_this<RegisterCubit> {
public:
  explicit RegisterCubit(std::shared_ptr<cloud::RegistrationService> registration);

  void onFirstNameInputUnfocused(const cloud::RegisterInput& input);
  void onLastNameInputUnfocused(const cloud::RegisterInput& input);
  void onEmailInputUnfocused(const cloud::RegisterInput& input);
  void onPasswordInputUnfocused(const cloud::RegisterInput& input);
  void onConfirmPasswordInputUnfocused(const cloud::RegisterInput& input);
  void onConfirmPasswordInputChanged(const cloud::RegisterInput& input);
  void onCountryInputUnfocused(const cloud::RegisterInput& input);
  void onJobFunctionInputUnfocused(const cloud::RegisterInput& input);
  void onCaptchaInputUnfocused(const cloud::RegisterInput& input);
  void onRequiredInputChanged(const cloud::RegisterInput& input);

  QCoro::Task<void> loadCaptcha();
  // A press while a request runs does nothing.
  QCoro::Task<void> onRegisterButtonPressed(cloud::RegisterInput input);

private:
  QCoro::Task<void> onRegisterRequest(cloud::RegisterInput input);
  void emitWith(const std::function<void(RegisterState&)>& change);
  void signal(bool RegisterState::*flag);

  std::shared_ptr<cloud::RegistrationService> registration_;
  logging::LoggerPtr logger_;
  int captchaRequests_ = 0;
};

}  // namespace halvex::ui
