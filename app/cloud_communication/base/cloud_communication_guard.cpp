/*
 * Decides whether cloud communication may take place, from a feature flag, a general setting and
 * the app configuration, which the default constructor takes from the service locator.
 */
#include "cloud_communication/base/cloud_communication_guard.h"

#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

CloudCommunicationGuard::CloudCommunicationGuard()
    : CloudCommunicationGuard(ioc::serviceLocator()->get<settings::GeneralSettingsServices>(),
                              ioc::serviceLocator()->get<feature_flags::FeatureFlagRepository>(),
                              ioc::serviceLocator()->get<app_configuration::AppConfigurationRepository>()) {}

QCoro::Task<bool> CloudCommunicationGuard::isAllowed() {
  const bool flag = flags_->isEnabled(feature_flags::FeatureFlagName::cloudCommunicationEnabled);
  // Awaited even when the flag is off; the configuration is read only after it resumes.
  const bool setting = co_await settings_->getCloudConnectionEnabled();
  const bool configured = configuration_->get().cloudSupported;
  co_return flag && setting && configured;
}

}  // namespace halvex::cloud
