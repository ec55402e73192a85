#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/feature_flags/feature_flag_repository.h"
#include "application/repositories/app_configuration_repository.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"

namespace halvex::cloud {

// Whether the program may talk to the cloud now: the feature flag, the user's cloud-connection
// setting (on when never stored) and the app configuration must all allow it.
class CloudCommunicationGuard {
public:
  // Takes its three services from the service locator.
  CloudCommunicationGuard();
  CloudCommunicationGuard(std::shared_ptr<settings::GeneralSettingsServices> settings,
                          std::shared_ptr<feature_flags::FeatureFlagRepository> flags,
                          std::shared_ptr<app_configuration::AppConfigurationRepository> configuration)
      : settings_(std::move(settings)), flags_(std::move(flags)), configuration_(std::move(configuration)) {}

  QCoro::Task<bool> isAllowed();

private:
  std::shared_ptr<settings::GeneralSettingsServices> settings_;
  std::shared_ptr<feature_flags::FeatureFlagRepository> flags_;
  std::shared_ptr<app_configuration::AppConfigurationRepository> configuration_;
};

}  // namespace halvex::cloud
