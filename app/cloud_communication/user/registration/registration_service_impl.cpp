/*
 * Loads the captcha and sends the registration of a new user to the cloud. RegistrationApi makes
 * the HTTP calls, and RegistrationServiceImpl decides which errors the caller sees. The captcha
 * comes first, because its id is sent along with the registration.
 */
#include "cloud_communication/user/registration/registration_service_impl.h"

#include <stdexcept>

#include "cloud_communication/api_factory/client_api_factory.h"
#include "shared/base/stack_trace.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

QCoro::Task<Captcha> RegistrationApi::loadCaptcha() {
  std::string path = "/api/v3/captcha";
  HalvexHttpResponse response = co_await client_->get(std::move(path));
  // The id is needed for registering, so a picture without it is treated as a failure.
  auto id = response.headers.get("captchaid");
  if (!id) throw std::runtime_error("Captcha answer without its id");
  co_return Captcha{latin1Bytes(response.body), *id};
}

// The answer's body is not used: returning without an exception is the sign of success.
QCoro::Task<void> RegistrationApi::registerUser(std::string captchaId, RegisterInput input) {
  std::string body = registrationJson(captchaId, input);
  std::string path = "/api/v3/users";
  HttpHeaders headers{{"Content-type", "application/json"}};
  co_await client_->post(std::move(path), std::move(body), std::move(headers));
}

RegistrationServiceImpl::RegistrationServiceImpl(std::shared_ptr<RegistrationApi> api, logging::LoggerPtr logger)
    : api_(std::move(api)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<RegistrationServiceImpl>()) {}

// A failed load is logged and returned as an error whose value is just true, so the cause is found
// only in the log.
QCoro::Task<Result<Captcha, bool>> RegistrationServiceImpl::loadCaptcha() {
  using R = Result<Captcha, bool>;
  try {
    Captcha captcha = co_await api_->loadCaptcha();
    co_return R::success(std::move(captcha));
  } catch (const std::exception&) {
    logger_->error("Failed to load captcha", {}, logging::CatchContext{std::current_exception(), currentStackTrace()});
  }
  co_return R::error(true);
}

// Unlike loadCaptcha, errors are neither logged nor wrapped here; they reach the caller as thrown.
QCoro::Task<void> RegistrationServiceImpl::registerUser(std::string captchaId, RegisterInput input) {
  co_await api_->registerUser(std::move(captchaId), std::move(input));
}

ioc::ServiceCollection& addRegistrationService(ioc::ServiceCollection& services) {
  return services.addTransientFactory<RegistrationService>([] {
    return std::make_shared<RegistrationServiceImpl>(
        std::make_shared<RegistrationApi>(ClientApiFactory::instance()->registrationClient()));
  });
}

}  // namespace halvex::cloud
