/*
 * Picks the delivered licence text that fits the configuration, the language and the ICP state,
 * and stores or compares the accepted licence version. The lookup builds an exact file name,
 * searches the asset names for it and tries English when the first language gives no single match.
 * Acceptance is tied to the configured licence name, so a changed name makes the earlier
 * acceptance no longer count.
 */
#include "application/services/license_agreement/license_agreement_service.h"

#include <algorithm>
#include <cctype>

#include "shared/assets/delivered_assets.h"
#include "shared/ioc/service_provider.h"

namespace halvex::app_configuration {
namespace {

std::string lowered(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class LicenseAgreementServiceImpl final : public LicenseAgreementService {
public:
  LicenseAgreementServiceImpl(std::shared_ptr<LicenseRepository> licenses,
                              std::shared_ptr<platform_information::AppVersionProvider> versions,
                              std::shared_ptr<settings::GeneralSettingsServices> generalSettings,
                              std::shared_ptr<AppConfigurationRepository> configuration, std::shared_ptr<OsApi> osApi)
      : licenses_(std::move(licenses)),
        generalSettings_(std::move(generalSettings)),
        configuration_(configuration),
        osApi_(std::move(osApi)),
        showIcp_(std::move(versions), std::move(configuration)) {}

  QCoro::Task<std::string> getLicenseAgreementUri() override {
    auto icpNumber = co_await getIcpNumber();
    // The presence of the ICP text, not its content, selects the "_icp" file.
    bool icp = icpNumber.has_value();
    auto stored = co_await generalSettings_->getSelectedAppLanguage();
    std::string languageCode;
    // A language chosen in the app wins over the system locale.
    if (stored) {
      languageCode = settings::appLanguageCode(*stored);
    } else {
      auto name = osApi_->localeName();
      // Keeps the part before the first separator: "de_CH" and "de-CH" both give "de", and a name
      // without a separator is kept whole.
      languageCode = name.substr(0, name.find_first_of("_-"));
    }
    const auto& configuration = configuration_->get();
    auto assets = files::deliveredAssetNames();
    // The user's language comes first, then English with the same ICP state; a licence of the
    // other ICP state is not substituted. Letter case does not matter, since the search lowers
    // both sides.
    for (const auto& candidate : {languageCode, std::string("EN")})
      if (auto found = findLicenseAsset(assets, licenseFileName(configuration, candidate, icp))) co_return *found;
    // The message carries each part of the wanted file name, so a missing or doubly matched asset
    // can be traced from it.
    throw NoValidLicenseAgreementFoundException(
        "No matching license agreement file found for: configurationName: " + configuration.configurationName +
        ", licenseName: " + configuration.licenseName + ", languageCode: " + languageCode +
        ", icpEnabled: " + (icp ? "true" : "false") + ", os: windows");
  }

  QCoro::Task<std::optional<std::string>> getIcpNumber() override {
    // A named task: GCC 12 leaks a task left as a temporary inside the awaited expression.
    auto asking = showIcp_.execute();
    if (!co_await std::move(asking)) co_return std::nullopt;
    co_return configuration_->get().icpText;
  }

  QCoro::Task<void> acceptLicenseAgreement() override {
    // Stores the licence name itself as the accepted version; isLicenseAgreementAccepted compares
    // against the same field.
    co_await licenses_->setAcceptedLicenseVersion(configuration_->get().licenseName);
  }

  QCoro::Task<bool> isLicenseAgreementAccepted() override {
    co_return co_await licenses_->getAcceptedLicenseVersion() == configuration_->get().licenseName;
  }

private:
  std::shared_ptr<LicenseRepository> licenses_;
  std::shared_ptr<settings::GeneralSettingsServices> generalSettings_;
  std::shared_ptr<AppConfigurationRepository> configuration_;
  std::shared_ptr<OsApi> osApi_;
  // Keep this declared after configuration_, because the constructor copies its configuration
  // argument there before moving it in here.
  ShowIcpDataUseCase showIcp_;
};

}  // namespace

// For configuration "abc", licence "v2" and language "de" this gives "abc_v2_de_windows.html", or
// "abc_v2_de_windows_icp.html" with ICP. The search compares the end of the name, so neither form
// matches the other.
std::string licenseFileName(const AppConfiguration& configuration, const std::string& languageCode, bool icp) {
  return configuration.configurationName + "_" + configuration.licenseName + "_" + languageCode + "_windows" +
         (icp ? "_icp" : "") + ".html";
}

std::optional<std::string> findLicenseAsset(const std::vector<std::string>& assetNames, const std::string& fileName) {
  auto wanted = lowered(fileName);
  std::optional<std::string> found;
  for (const auto& name : assetNames) {
    auto lower = lowered(name);
    // The length test must come before the comparison: the sizes are unsigned, and for a shorter
    // name the subtraction would wrap to a huge position, at which compare throws.
    if (lower.rfind("assets/licenses", 0) != 0 || lower.size() < wanted.size() ||
        lower.compare(lower.size() - wanted.size(), wanted.size(), wanted) != 0)
      continue;
    if (found) return std::nullopt;  // two matches count as none
    // Keeps the name in its original spelling, as the lowered copy serves only for comparing.
    found = name;
  }
  return found;
}

std::shared_ptr<LicenseAgreementService> LicenseAgreementServiceFactory::create(
    std::shared_ptr<LicenseRepository> licenses, std::shared_ptr<platform_information::AppVersionProvider> versions,
    std::shared_ptr<settings::GeneralSettingsServices> generalSettings,
    std::shared_ptr<AppConfigurationRepository> configuration, std::shared_ptr<OsApi> osApi) {
  return std::make_shared<LicenseAgreementServiceImpl>(std::move(licenses), std::move(versions),
                                                       std::move(generalSettings), std::move(configuration), std::move(osApi));
}

void addLicenseAgreementService(ioc::ServiceCollection& services) {
  // One shared instance; its dependencies are fetched from the container when the factory runs.
  services.addSingletonFactoryWithDependencies<LicenseAgreementService>([](ioc::ServiceProvider& locator) {
    return LicenseAgreementServiceFactory::create(
        locator.get<LicenseRepository>(), locator.get<platform_information::AppVersionProvider>(),
        locator.get<settings::GeneralSettingsServices>(), locator.get<AppConfigurationRepository>(), locator.get<OsApi>());
  });
}

}  // namespace halvex::app_configuration
