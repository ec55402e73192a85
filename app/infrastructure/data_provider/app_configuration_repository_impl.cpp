/*
 * Supplies the build's configuration and remembers which license version was accepted. The
 * configuration is read from JSON at the first get, checked field by field and then served from
 * memory. The license version goes through the stored settings instead, where a failed read counts
 * as no version.
 */
#include "infrastructure/data_provider/app_configuration_repository_impl.h"

#include <fstream>

#include <nlohmann/json.hpp>
#include <QUrl>

#include "application/repositories/setting_keys.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/exceptions/state_error.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::app_configuration {
namespace {

// Turns the parser's ArgumentError into the configuration's own exception, which names the
// offending text.
Color stringToColor(const std::string& text) {
  try {
    return hexToColor(text);
  } catch (const ArgumentError&) {
    throw AppConfigurationException("The color \"" + text + "\" is not a valid hex color.");
  }
}

std::string linkToUri(const std::string& text) {
  QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  // The scheme is tested separately because a relative reference is a valid QUrl:
  // "example.org/help" parses but has no scheme and is refused. The text is returned as written,
  // not as QUrl would normalise it.
  if (!url.isValid() || url.scheme().isEmpty())
    throw AppConfigurationException("The link \"" + text + "\" is not a valid URI.");
  return text;
}

}  // namespace

AppConfigurationRepositoryImpl::AppConfigurationRepositoryImpl(std::filesystem::path file) : file_(std::move(file)) {}

// The reference points into cached_, so it must not outlive this repository. Changes to the file
// after the first successful call are not seen.
const AppConfiguration& AppConfigurationRepositoryImpl::get() {
  if (cached_) return *cached_;
  auto path = file_.empty() ? files::deliveredAssetFile("assets/config/app_configuration.json") : file_;
  std::ifstream in(path);
  if (!in) throw AppConfigurationException("The app configuration " + path.string() + " cannot be read.");
  // Malformed JSON, a missing key or a value of the wrong type leaves as an nlohmann exception,
  // not as AppConfigurationException; every key read below is required.
  auto json = nlohmann::json::parse(in);
  AppConfiguration c;
  c.configurationName = json.at("configurationName").get<std::string>();
  c.primaryColor = stringToColor(json.at("primaryColor").get<std::string>());
  c.secondaryColor = stringToColor(json.at("secondaryColor").get<std::string>());
  c.contactSupportLink = linkToUri(json.at("contactSupportLink").get<std::string>());
  c.quickGuideEnabled = json.at("quickGuideEnabled").get<bool>();
  c.quickGuideBaseUrl = linkToUri(json.at("quickGuideBaseUrl").get<std::string>());
  c.howToVideosLink = linkToUri(json.at("howToVideosLink").get<std::string>());
  c.faqLink = linkToUri(json.at("faqLink").get<std::string>());
  c.cloudSupported = json.at("cloudSupported").get<bool>();
  c.licenseName = json.at("licenseName").get<std::string>();
  c.icpText = json.at("icpText").get<std::string>();
  c.mainlandChinaPackageNames = json.at("mainlandChinaPackageNames").get<std::vector<std::string>>();
  // Set only after all fields have been read, so a failed call leaves no half-filled configuration
  // and the next call reads the file again.
  cached_ = std::move(c);
  return *cached_;
}

QCoro::Task<void> LicenseRepositoryImpl::setAcceptedLicenseVersion(std::string version) {
  co_await settings::stored::writeString(settings::keys::licenseAcceptedVersion, std::move(version));
}

QCoro::Task<std::optional<std::string>> LicenseRepositoryImpl::getAcceptedLicenseVersion() {
  try {
    // Awaited inside the try so that a failure of the read itself lands in the handlers below. The
    // StateError handler has to stay ahead of the catch-all, which would otherwise log it and
    // answer with nothing.
    co_return co_await settings::stored::readString(settings::keys::licenseAcceptedVersion);
  } catch (const StateError&) {
    throw;  // no locator yet: a programming error
  } catch (...) {
    logging::LoggerFactoryInstance::getLogger<LicenseRepositoryImpl>()->error(
        "Value of halvexLicenseAcceptedVersionKey key in shared preferences could not be found.");
    co_return std::nullopt;
  }
}

void addAppConfigurationRepository(ioc::ServiceCollection& services) {
  // No path is passed, so file_ stays empty and get falls back to the delivered asset.
  services.addSingletonFactory<AppConfigurationRepository>([] { return std::make_shared<AppConfigurationRepositoryImpl>(); });
}

void addLicenseRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactory<LicenseRepository>([] { return std::make_shared<LicenseRepositoryImpl>(); });
}

}  // namespace halvex::app_configuration
