#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/repositories/app_configuration_repository.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "application/platform/os_api.h"
#include "shared/base/url_launcher.h"
#include "shared/platform_information/app_version_provider.h"

namespace halvex::app_configuration {

// The addresses of the quick guide, videos, FAQ and support contact, opened in the browser.
class HelpResourcesService {
public:
  virtual ~HelpResourcesService() = default;
  virtual QCoro::Task<bool> launchHelpResource(HelpResourceType type) = 0;
  virtual QCoro::Task<bool> helpResourceAvailable(HelpResourceType type) = 0;
  // The address of the resource, nothing when it has none.
  virtual QCoro::Task<std::optional<std::string>> uriForHelpResource(HelpResourceType type) = 0;
};

// "zh-cn", "en-gb", "fr-fr", "de-ch", "it-it", "ru-ru", "es-es"
const std::string& quickGuideLanguageTag(settings::AppLanguage language);

class HelpResourcesServiceFactory {
public:
  static std::shared_ptr<HelpResourcesService> create(
      std::shared_ptr<AppConfigurationRepository> configuration,
      std::shared_ptr<platform_information::AppVersionProvider> versions,
      std::shared_ptr<settings::GeneralSettingsServices> generalSettings, std::shared_ptr<UrlLauncher> launcher,
      std::shared_ptr<OsApi> osApi);
};

void addHelpResourcesService(ioc::ServiceCollection& services);

}  // namespace halvex::app_configuration
