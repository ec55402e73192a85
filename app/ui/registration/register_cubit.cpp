#include "ui/registration/register_cubit.h"

#include "application/cloud_communication/halvex_http_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {
namespace {

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

bool RegisterState::operator==(const RegisterState& o) const {
  const auto captchaId = [](const std::optional<cloud::Captcha>& c) { return c ? std::optional(c->captchaId) : std::nullopt; };
  const auto captchaImage = [](const std::optional<cloud::Captcha>& c) {
    return c ? std::optional(c->image) : std::nullopt;
  };
  return firstNameInputError == o.firstNameInputError && lastNameInputError == o.lastNameInputError &&
         emailInputError == o.emailInputError && passwordInputError == o.passwordInputError &&
         confirmPasswordInputError == o.confirmPasswordInputError && countryInputError == o.countryInputError &&
         jobFunctionInputError == o.jobFunctionInputError && captchaInputError == o.captchaInputError &&
         captchaId(captcha) == captchaId(o.captcha) && captchaImage(captcha) == captchaImage(o.captcha) &&
         captchaState == o.captchaState && registerButtonIsDisabled == o.registerButtonIsDisabled &&
         showRegistrationSuccessfulToast == o.showRegistrationSuccessfulToast &&
         showRegistrationUnsuccessfulToast == o.showRegistrationUnsuccessfulToast &&
         registerRequestIsBeingProcessed == o.registerRequestIsBeingProcessed;
}

RegisterFormError RegisterFormValidator::validateFirstNameInput(const std::string& text) {
  return blank(text) ? RegisterFormError::required : RegisterFormError::noError;
}

RegisterFormError RegisterFormValidator::validateEmailAddress(const std::string& text) {
  if (blank(text)) return RegisterFormError::required;
  return cloud::Validators::email(text) ? RegisterFormError::noError : RegisterFormError::invalidEmail;
}

RegisterFormError RegisterFormValidator::validatePassword(const std::string& text) {
  if (blank(text)) return RegisterFormError::required;
  return cloud::PasswordValidator::validate(text) ? RegisterFormError::noError : RegisterFormError::invalidPassword;
}

RegisterFormError RegisterFormValidator::validateConfirmPassword(const std::string& password,
                                                                 const std::string& confirmation) {
  if (blank(confirmation)) return RegisterFormError::required;
  return password == confirmation ? RegisterFormError::noError : RegisterFormError::passwordsDoNotMatch;
}

bool RegisterFormValidator::validateRegisterInput(const cloud::RegisterInput& i) {
  using E = RegisterFormError;
  return validateFirstNameInput(i.firstName) == E::noError && validateFirstNameInput(i.lastName) == E::noError &&
         validateEmailAddress(i.email) == E::noError && validatePassword(i.password) == E::noError &&
         validateConfirmPassword(i.password, i.confirmPassword) == E::noError &&
         validateChoice(i.country) == E::noError && validateChoice(i.jobFunction) == E::noError &&
         validateFirstNameInput(i.captchaSolution) == E::noError && i.acceptTermsAndConditions;
}

RegisterCubit::RegisterCubit(std::shared_ptr<cloud::RegistrationService> registration)
    : SafeCubit(RegisterState{}),
      registration_(std::move(registration)),
      logger_(logging::LoggerFactoryInstance::getLogger<RegisterCubit>()) {}

void RegisterCubit::emitWith(const std::function<void(RegisterState&)>& change) {
  RegisterState next = state();
  change(next);
  emitState(std::move(next));
}

void RegisterCubit::signal(bool RegisterState::*flag) {
  emitWith([flag](RegisterState& s) { s.*flag = true; });
  emitWith([flag](RegisterState& s) { s.*flag = false; });
}

void RegisterCubit::onFirstNameInputUnfocused(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) { s.firstNameInputError = RegisterFormValidator::validateFirstNameInput(i.firstName); });
}
void RegisterCubit::onLastNameInputUnfocused(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) { s.lastNameInputError = RegisterFormValidator::validateFirstNameInput(i.lastName); });
}
void RegisterCubit::onEmailInputUnfocused(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) { s.emailInputError = RegisterFormValidator::validateEmailAddress(i.email); });
}
void RegisterCubit::onPasswordInputUnfocused(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) { s.passwordInputError = RegisterFormValidator::validatePassword(i.password); });
}
void RegisterCubit::onConfirmPasswordInputUnfocused(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) {
    s.confirmPasswordInputError = RegisterFormValidator::validateConfirmPassword(i.password, i.confirmPassword);
  });
}
void RegisterCubit::onConfirmPasswordInputChanged(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) {
    s.confirmPasswordInputError =
        i.password == i.confirmPassword ? RegisterFormError::noError : RegisterFormError::passwordsDoNotMatch;
  });
  onRequiredInputChanged(i);
}
void RegisterCubit::onCountryInputUnfocused(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) { s.countryInputError = RegisterFormValidator::validateChoice(i.country); });
}
void RegisterCubit::onJobFunctionInputUnfocused(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) { s.jobFunctionInputError = RegisterFormValidator::validateChoice(i.jobFunction); });
  onRequiredInputChanged(i);
}
void RegisterCubit::onCaptchaInputUnfocused(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) { s.captchaInputError = RegisterFormValidator::validateFirstNameInput(i.captchaSolution); });
}
void RegisterCubit::onRequiredInputChanged(const cloud::RegisterInput& i) {
  emitWith([&](RegisterState& s) { s.registerButtonIsDisabled = !RegisterFormValidator::validateRegisterInput(i); });
}

QCoro::Task<void> RegisterCubit::loadCaptcha() {
  const auto keepAlive = weak_from_this().lock();
  // The last request decides what is shown, also when an earlier one answers later.
  const int request = ++captchaRequests_;
  emitWith([](RegisterState& s) { s.captchaState = cloud::CaptchaState::loading; });
  auto loading = registration_->loadCaptcha();
  auto result = co_await std::move(loading);
  if (request != captchaRequests_) co_return;
  if (!result.isSuccess()) {
    emitWith([](RegisterState& s) { s.captchaState = cloud::CaptchaState::error; });
    co_return;
  }
  auto captcha = *result.successResponse();
  emitWith([&](RegisterState& s) {
    s.captcha = captcha;
    s.captchaState = cloud::CaptchaState::loaded;
  });
}

QCoro::Task<void> RegisterCubit::onRegisterButtonPressed(cloud::RegisterInput input) {
  const auto keepAlive = weak_from_this().lock();
  if (state().registerRequestIsBeingProcessed) co_return;
  auto registering = onRegisterRequest(std::move(input));
  co_await std::move(registering);
}

QCoro::Task<void> RegisterCubit::onRegisterRequest(cloud::RegisterInput input) {
  emitWith([](RegisterState& s) { s.registerRequestIsBeingProcessed = true; });
  if (!state().captcha) {
    logger_->error("Captcha ID is null");
    signal(&RegisterState::showRegistrationUnsuccessfulToast);
    emitWith([](RegisterState& s) { s.registerRequestIsBeingProcessed = false; });
    co_return;
  }
  const std::string captchaId = state().captcha->captchaId;
  try {
    auto registering = registration_->registerUser(captchaId, std::move(input));
    co_await std::move(registering);
    signal(&RegisterState::showRegistrationSuccessfulToast);
  } catch (const cloud::HalvexHttpException& e) {
    logger_->debug("User registration failed with {Message}", {e.message().value_or("")});
    signal(&RegisterState::showRegistrationUnsuccessfulToast);
  }
  emitWith([](RegisterState& s) { s.registerRequestIsBeingProcessed = false; });
}

}  // namespace halvex::ui
