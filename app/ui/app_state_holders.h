#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/authentication_service.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "ui/authentication/authentication_cubit.h"
#include "ui/licence_agreement/licence_agreement_cubit.h"
#include "ui/settings/debug_settings_cubit.h"
#include "ui/settings/general_settings_cubit.h"
#include "ui/maintenance_notification/maintenance_notification_cubit.h"
#include "ui/screen_layout/navigation_cubit.h"
#include "ui/screen_layout/screen_cubit.h"
#include "ui/version_checker/version_checker_cubit.h"

namespace halvex::ui {

// The application-wide state holders of the root. Each is made from the service locator at its
// first lookup and lives until the root is gone; screens look them up instead of making their own.
class AppStateHolders {
public:
  AppStateHolders() = default;
  ~AppStateHolders();
  AppStateHolders(const AppStateHolders&) = delete;
  AppStateHolders& operator=(const AppStateHolders&) = delete;

  std::shared_ptr<ScreenCubit> screenCubit();
  std::shared_ptr<NavigationCubit> navigationCubit();
  std::shared_ptr<VersionCheckerCubit> versionCheckerCubit();
  std::shared_ptr<MaintenanceNotificationCubit> maintenanceNotificationCubit();
  std::shared_ptr<AuthenticationCubit> authenticationCubit();
  // Made at its first lookup, which starts the start-up check of the agreement.
  std::shared_ptr<LicenseAgreementCubit> licenseAgreementCubit();
  std::shared_ptr<GeneralSettingsCubit> generalSettingsCubit();
  std::shared_ptr<DebugSettingsCubit> debugSettingsCubit();

  // Given ones replace the factories (tests and the gallery).
  void setScreenCubit(std::shared_ptr<ScreenCubit> cubit) { screen_ = std::move(cubit); }
  void setVersionCheckerCubit(std::shared_ptr<VersionCheckerCubit> cubit) { versionChecker_ = std::move(cubit); }
  void setMaintenanceNotificationCubit(std::shared_ptr<MaintenanceNotificationCubit> cubit) {
    maintenance_ = std::move(cubit);
  }
  void setAuthenticationCubit(std::shared_ptr<AuthenticationCubit> cubit) { authentication_ = std::move(cubit); }
  void setLicenseAgreementCubit(std::shared_ptr<LicenseAgreementCubit> cubit) { license_ = std::move(cubit); }
  void setGeneralSettingsCubit(std::shared_ptr<GeneralSettingsCubit> cubit) { generalSettings_ = std::move(cubit); }

  // The holders of the running root; the root installs itself while it lives.
  static AppStateHolders& current();
  static void install(AppStateHolders* holders);

private:
  std::shared_ptr<ScreenCubit> screen_;
  std::shared_ptr<NavigationCubit> navigation_;
  std::shared_ptr<VersionCheckerCubit> versionChecker_;
  std::shared_ptr<MaintenanceNotificationCubit> maintenance_;
  std::shared_ptr<AuthenticationCubit> authentication_;
  std::shared_ptr<LicenseAgreementCubit> license_;
  std::shared_ptr<GeneralSettingsCubit> generalSettings_;
  std::shared_ptr<DebugSettingsCubit> debugSettings_;
};

// A first start (no stored version, or an empty one) signs the user out; then the current
// version is stored. A failed revocation stores nothing, so the next start tries again.
QCoro::Task<void> logoutOnFreshInstall(std::shared_ptr<settings::AppInfoRepository> appInfo,
                                       std::shared_ptr<cloud::AuthenticationService> authentication);

}  // namespace halvex::ui
