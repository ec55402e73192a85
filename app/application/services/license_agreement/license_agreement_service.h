#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/repositories/app_configuration_repository.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "application/use_cases/settings/icp/show_icp_data_use_case.h"
#include "application/platform/os_api.h"

namespace halvex::app_configuration {

// Finds the licence agreement text for the user's language and records its acceptance.
class LicenseAgreementService {
public:
  virtual ~LicenseAgreementService() = default;
  // The asset name of the licence text: NoValidLicenseAgreementFoundException when none fits.
  virtual QCoro::Task<std::string> getLicenseAgreementUri() = 0;
  // The ICP filing text in the mainland-China editions, else nothing.
  virtual QCoro::Task<std::optional<std::string>> getIcpNumber() = 0;
  // The user accepted the configured licence version.
  virtual QCoro::Task<void> acceptLicenseAgreement() = 0;
  // Whether the accepted version equals the configured one.
  virtual QCoro::Task<bool> isLicenseAgreementAccepted() = 0;
};

// The licence file for one language: configuration, licence, language, "windows", ICP mark.
std::string licenseFileName(const AppConfiguration& configuration, const std::string& languageCode, bool icp);
// The one asset among names that (lower-cased) lies below "assets/licenses" and ends with the
// file name; none when there is no such asset or several.
std::optional<std::string> findLicenseAsset(const std::vector<std::string>& assetNames, const std::string& fileName);

class LicenseAgreementServiceFactory {
public:
  static std::shared_ptr<LicenseAgreementService> create(
      std::shared_ptr<LicenseRepository> licenses, std::shared_ptr<platform_information::AppVersionProvider> versions,
      std::shared_ptr<settings::GeneralSettingsServices> generalSettings,
      std::shared_ptr<AppConfigurationRepository> configuration,
      std::shared_ptr<OsApi> osApi);
};

void addLicenseAgreementService(ioc::ServiceCollection& services);

}  // namespace halvex::app_configuration
