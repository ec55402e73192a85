#pragma once
#include <memory>

#include "application/use_cases/register/registration.h"
#include "cloud_communication/base/http/default_http_client.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// Registration needs no token: its client has only the logging interceptor.
class RegistrationApi {
public:
  explicit RegistrationApi(std::shared_ptr<HalvexHttpClient> client) : client_(std::move(client)) {}
  // GET "/api/v3/captcha": the picture's bytes and the "captchaid" header (required).
  QCoro::Task<Captcha> loadCaptcha();
  // POST "/api/v3/users" with the registration JSON.
  QCoro::Task<void> registerUser(std::string captchaId, RegisterInput input);

private:
  std::shared_ptr<HalvexHttpClient> client_;
};

class RegistrationServiceImpl final : public RegistrationService {
public:
  explicit RegistrationServiceImpl(std::shared_ptr<RegistrationApi> api, logging::LoggerPtr logger = nullptr);
  QCoro::Task<Result<Captcha, bool>> loadCaptcha() override;
  QCoro::Task<void> registerUser(std::string captchaId, RegisterInput input) override;

private:
  std::shared_ptr<RegistrationApi> api_;
  logging::LoggerPtr logger_;
};

// Transient: each request builds a new service with a new API.
ioc::ServiceCollection& addRegistrationService(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
