/*
 * Works out the address of a help resource from the app configuration and opens it through the
 * launcher. Launching and the availability check both go through uriForHelpResource, so they
 * follow the same rules. Only the quick guide needs further input: its address depends on the ICP
 * check and the app language, while the other resources are read straight from the configuration.
 */
#include "application/services/help_resources_service/help_resources_service.h"

#include <array>

#include "application/use_cases/settings/icp/show_icp_data_use_case.h"
#include "shared/ioc/service_provider.h"

namespace halvex::app_configuration {
namespace {

class HelpResourcesServiceImpl final : public HelpResourcesService {
public:
  HelpResourcesServiceImpl(std::shared_ptr<AppConfigurationRepository> configuration,
                           std::shared_ptr<platform_information::AppVersionProvider> versions,
                           std::shared_ptr<settings::GeneralSettingsServices> generalSettings,
                           std::shared_ptr<UrlLauncher> launcher, std::shared_ptr<OsApi> osApi)
      : configuration_(configuration),
        generalSettings_(std::move(generalSettings)),
        launcher_(std::move(launcher)),
        osApi_(std::move(osApi)),
        showIcp_(std::move(versions), std::move(configuration)) {}

  QCoro::Task<bool> launchHelpResource(HelpResourceType type) override {
    auto uri = co_await uriForHelpResource(type);
    // Without an address the launcher is not called; otherwise its own answer is passed on.
    if (!uri) co_return false;
    co_return co_await launcher_->launch(*uri);
  }

  // Tells only whether an address can be formed; nothing is opened or contacted.
  QCoro::Task<bool> helpResourceAvailable(HelpResourceType type) override {
    co_return (co_await uriForHelpResource(type)).has_value();
  }

  QCoro::Task<std::optional<std::string>> uriForHelpResource(HelpResourceType type) override {
    const auto& c = configuration_->get();
    switch (type) {
      case HelpResourceType::quickGuide: {
        if (!c.quickGuideEnabled) co_return std::nullopt;
        // A positive ICP check fixes the guide to Chinese, and the language setting is then not
        // asked at all. Otherwise the settings choose, given the system locale name.
        auto language = co_await showIcp_.execute() ? settings::AppLanguage::zh
                                                    : co_await generalSettings_->getAppLanguage(osApi_->localeName());
        // The parts are joined without a separator, so the configured base must bring its own: a
        // base ending in "guide_" gives "guide_de-ch.pdf" for the fourth language.
        co_return c.quickGuideBaseUrl + quickGuideLanguageTag(language) + ".pdf";
      }
      case HelpResourceType::howToVideos:
        co_return c.howToVideosLink;
      case HelpResourceType::faq:
        co_return c.faqLink;
      case HelpResourceType::contactSupport:
        co_return c.contactSupportLink;
    }
    // Reached only by a value that none of the cases handles.
    co_return std::nullopt;
  }

private:
  std::shared_ptr<AppConfigurationRepository> configuration_;
  std::shared_ptr<settings::GeneralSettingsServices> generalSettings_;
  std::shared_ptr<UrlLauncher> launcher_;
  std::shared_ptr<OsApi> osApi_;
  // Keep this declared after configuration_: members are initialised in declaration order, and the
  // constructor moves its configuration argument into this one after copying it.
  ShowIcpDataUseCase showIcp_;
};

}  // namespace

const std::string& quickGuideLanguageTag(settings::AppLanguage language) {
  // Indexed by the enum's numeric value, so the order must match AppLanguage and a new language
  // needs its tag here; value 3 gives "de-ch". The index is not checked. Being static, the array
  // outlives the returned reference.
  static const std::array<std::string, 7> tags = {"zh-cn", "en-gb", "fr-fr", "de-ch", "it-it", "ru-ru", "es-es"};
  return tags[static_cast<size_t>(language)];
}

std::shared_ptr<HelpResourcesService> HelpResourcesServiceFactory::create(
    std::shared_ptr<AppConfigurationRepository> configuration,
    std::shared_ptr<platform_information::AppVersionProvider> versions,
    std::shared_ptr<settings::GeneralSettingsServices> generalSettings, std::shared_ptr<UrlLauncher> launcher,
    std::shared_ptr<OsApi> osApi) {
  return std::make_shared<HelpResourcesServiceImpl>(std::move(configuration), std::move(versions),
                                                    std::move(generalSettings), std::move(launcher), std::move(osApi));
}

void addHelpResourcesService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<HelpResourcesService>([](ioc::ServiceProvider& locator) {
    return HelpResourcesServiceFactory::create(
        locator.get<AppConfigurationRepository>(), locator.get<platform_information::AppVersionProvider>(),
        locator.get<settings::GeneralSettingsServices>(), locator.get<UrlLauncher>(), locator.get<OsApi>());
  });
}

}  // namespace halvex::app_configuration
