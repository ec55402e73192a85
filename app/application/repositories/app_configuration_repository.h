#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "domain/app_configuration/app_configuration.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::app_configuration {

class AppConfigurationRepository {
public:
  virtual ~AppConfigurationRepository() = default;
  // Built on the first call and cached; AppConfigurationException for a malformed colour or link.
  virtual const AppConfiguration& get() = 0;
};

// The accepted version of the licence agreement ("halvexLicenseAcceptedVersionKey").
class LicenseRepository {
public:
  virtual ~LicenseRepository() = default;
  virtual QCoro::Task<void> setAcceptedLicenseVersion(std::string version) = 0;
  virtual QCoro::Task<std::optional<std::string>> getAcceptedLicenseVersion() = 0;
};

}  // namespace halvex::app_configuration
