/*
 * Creates the application-wide state holders on demand and closes them together when the root
 * goes. A lookup returns the stored holder or, if there is none, builds it from the service
 * locator, so a service has to be registered by the first lookup that needs it rather than when
 * this object is constructed. A static pointer lets screens reach the installed instance. The
 * sign-out of a first start is a separate coroutine that works only on the services passed to it.
 */
#include "ui/app_state_holders.h"

#include "application/env/env.h"
#include "device_communication/connectivity/usb/kpl_device_categories.h"
#include "shared/base/url_launcher.h"
#include "shared/exceptions/state_error.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {
namespace {
// Returns a reference to the static pointer, so the same function serves for reading and for
// writing. The pointer does not own the holders.
AppStateHolders*& installed() {
  static AppStateHolders* holders = nullptr;
  return holders;
}
}  // namespace

AppStateHolders::~AppStateHolders() {
  // Clears the pointer only if it still names this object: when a new root has installed itself
  // before the old one is destroyed, the new entry survives. Doing it first means that a call to
  // current() while the holders below are closing throws instead of handing out an object in
  // destruction.
  if (installed() == this) installed() = nullptr;
  // Closing is explicit because screens may still share these pointers, so dropping ours need not
  // destroy the holder. Those never looked up are null and are skipped, not created just to be
  // closed.
  if (maintenance_) maintenance_->close();
  if (authentication_) authentication_->close();
  if (license_) license_->close();
  if (generalSettings_) generalSettings_->close();
  if (debugSettings_) debugSettings_->close();
  if (versionChecker_) versionChecker_->close();
  if (screen_) screen_->close();
  if (navigation_) navigation_->close();
}

std::shared_ptr<ScreenCubit> AppStateHolders::screenCubit() {
  if (!screen_) {
    auto locator = ioc::serviceLocator();
    screen_ = std::make_shared<ScreenCubit>(locator->get<feature_flags::FeatureFlagRepository>(),
                                            locator->get<cloud::VersionCheckerService>());
  }
  return screen_;
}

std::shared_ptr<NavigationCubit> AppStateHolders::navigationCubit() {
  if (!navigation_) navigation_ = std::make_shared<NavigationCubit>();
  return navigation_;
}

std::shared_ptr<VersionCheckerCubit> AppStateHolders::versionCheckerCubit() {
  // A holder given through the setter makes this test fail, so the locator is not touched for it.
  // The setter has to come before the first lookup, or earlier callers keep the previous holder.
  if (!versionChecker_) {
    auto locator = ioc::serviceLocator();
    versionChecker_ = std::make_shared<VersionCheckerCubit>(
        locator->get<UrlLauncher>(), locator->get<cloud::VersionCheckerService>(), env::HalvexUrls::windowVersionUpdateUrl());
  }
  return versionChecker_;
}

std::shared_ptr<MaintenanceNotificationCubit> AppStateHolders::maintenanceNotificationCubit() {
  if (!maintenance_) {
    auto locator = ioc::serviceLocator();
    maintenance_ = MaintenanceNotificationCubit::create(locator->get<settings::MaintenanceNotificationRepository>(),
                                                        locator->get<cloud::MaintenanceNotificationService>(),
                                                        env::HalvexUrls::cloudMaintenanceStatusUrl());
  }
  return maintenance_;
}

std::shared_ptr<AuthenticationCubit> AppStateHolders::authenticationCubit() {
  if (!authentication_) {
    auto locator = ioc::serviceLocator();
    authentication_ = std::make_shared<AuthenticationCubit>(locator->get<cloud::AuthenticationService>(),
                                                            locator->get<cloud::RemoteLogoutListener>(),
                                                            locator->get<report::ReportService>());
  }
  return authentication_;
}

std::shared_ptr<LicenseAgreementCubit> AppStateHolders::licenseAgreementCubit() {
  if (!license_) {
    auto locator = ioc::serviceLocator();
    license_ = std::make_shared<LicenseAgreementCubit>(locator->get<cloud::VersionCheckerService>(),
                                                       locator->get<app_configuration::LicenseAgreementService>());
    // Runs once, for the holder built here; one given through the setter is returned without being
    // started.
    license_->start();
  }
  return license_;
}

std::shared_ptr<GeneralSettingsCubit> AppStateHolders::generalSettingsCubit() {
  if (!generalSettings_) {
    auto locator = ioc::serviceLocator();
    generalSettings_ = std::make_shared<GeneralSettingsCubit>(locator->get<cloud::AuthenticationService>(),
                                                              locator->get<settings::GeneralSettingsServices>(),
                                                              locator->get<report::ReportService>());
  }
  return generalSettings_;
}

namespace {

// The folder watch of the debug settings over the program's repositories; none where a part is
// not registered (a locator of tests).
std::optional<DebugSettingsExternalProfiles> externalProfilesOfLocator() {
  auto locator = ioc::serviceLocator();
  // These four are required together, because the validation below is built from all of them; if
  // one is missing there is no watch at all.
  if (!locator->isRegistered<DeviceProfileRepository>() || !locator->isRegistered<UiProfileRepository>() ||
      !locator->isRegistered<JavaScriptValidator>() || !locator->isRegistered<storage::StoragePathProvider>())
    return std::nullopt;
  DebugSettingsExternalProfiles watch;
  // Has to be set before the validation is built, which takes its path provider from this field.
  watch.paths = locator->get<storage::StoragePathProvider>();
  watch.validate = DebugSettingsExternalProfiles::validating(
      {locator->get<DeviceProfileRepository>(), locator->get<UiProfileRepository>(),
       locator->get<JavaScriptValidator>(), watch.paths, &usb::KplDeviceCategories::isKplDeviceProfile});
  // The error log and the launcher are optional: without them the watch is still returned, with
  // these fields left at their defaults.
  if (locator->isRegistered<ErrorLogHandler>()) watch.errorLog = locator->get<ErrorLogHandler>();
  if (locator->isRegistered<UrlLauncher>()) watch.launcher = locator->get<UrlLauncher>();
  return watch;
}

}  // namespace

std::shared_ptr<DebugSettingsCubit> AppStateHolders::debugSettingsCubit() {
  if (!debugSettings_) {
    debugSettings_ = std::make_shared<DebugSettingsCubit>(ioc::serviceLocator()->get<settings::DebugSettingsService>(),
                                                          externalProfilesOfLocator());
    // The member is already set at this point, so a lookup made during the start gets this same
    // holder and does not build a second one.
    debugSettings_->start();
  }
  return debugSettings_;
}

// The reference is valid only while the installed object lives, so callers should look it up again
// rather than keep it.
AppStateHolders& AppStateHolders::current() {
  if (installed() == nullptr) throw StateError("No application root is running");
  return *installed();
}

void AppStateHolders::install(AppStateHolders* holders) { installed() = holders; }

// The pointers are taken by value so that the coroutine's frame keeps both services alive across
// its suspensions, even if the caller lets go of them.
QCoro::Task<void> logoutOnFreshInstall(std::shared_ptr<settings::AppInfoRepository> appInfo,
                                       std::shared_ptr<cloud::AuthenticationService> authentication) {
  const std::string current = appInfo->getCurrentAppVersion();
  auto reading = appInfo->getPersistedAppVersion();
  const std::optional<std::string> persisted = co_await std::move(reading);
  // With nothing stored, or "", the sign-out runs before the version is saved. With any other
  // stored text, even one that differs from the current version, as after an update, the user
  // stays signed in and only the saved version changes.
  if (!persisted || persisted->empty()) {
    auto revoking = authentication->revokeAuthentication();
    co_await std::move(revoking);
  }
  // Reached only once the revocation has finished without throwing; storing earlier would make the
  // next start look like an ordinary one and skip the sign-out.
  auto persisting = appInfo->persistAppVersion(current);
  co_await std::move(persisting);
}

}  // namespace halvex::ui
