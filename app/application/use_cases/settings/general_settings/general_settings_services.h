#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "application/repositories/settings_repository.h"
#include "shared/async/stream.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::settings {

// The general settings with their defaults, gating and change streams. Each stream's new listener
// triggers a read whose value every listener receives.
class GeneralSettingsServices {
public:
  virtual ~GeneralSettingsServices() = default;

  virtual QCoro::Task<bool> getCloudConnectionEnabled() = 0;  // true when not stored
  virtual QCoro::Task<void> setCloudConnectionEnabled(bool value) = 0;
  virtual Stream<bool> cloudConnectionEnabledStream() = 0;
  virtual QCoro::Task<bool> getDemoModeEnabled() = 0;
  virtual QCoro::Task<void> setDemoModeEnabled(bool value) = 0;
  virtual Stream<bool> demoModeEnabledStream() = 0;
  virtual QCoro::Task<bool> getExpertDemoModeEnabled() = 0;
  virtual QCoro::Task<void> setExpertDemoModeEnabled(bool value) = 0;
  virtual Stream<bool> expertDemoModeEnabledStream() = 0;
  // The next three read false while expert demo mode is off.
  virtual QCoro::Task<bool> getRemoveDemoModeBanner() = 0;
  virtual QCoro::Task<void> setRemoveDemoModeBanner(bool value) = 0;
  virtual Stream<bool> removeDemoModeBannerStream() = 0;
  virtual QCoro::Task<bool> getEnableWorkflowsForDemoMode() = 0;
  virtual QCoro::Task<void> setEnableWorkflowsForDemoMode(bool value) = 0;
  virtual Stream<bool> enableWorkflowsForDemoModeStream() = 0;
  virtual QCoro::Task<bool> getUseProfileNameForDemoMode() = 0;
  virtual QCoro::Task<void> setUseProfileNameForDemoMode(bool value) = 0;
  virtual Stream<bool> useProfileNameForDemoModeStream() = 0;
  virtual QCoro::Task<bool> getShowAllKPIs() = 0;
  virtual QCoro::Task<void> setShowAllKPIs(bool value) = 0;
  virtual Stream<bool> showAllKPIsStream() = 0;
  virtual QCoro::Task<std::optional<AppLanguage>> getSelectedAppLanguage() = 0;
  virtual QCoro::Task<void> setSelectedAppLanguage(AppLanguage language) = 0;
  virtual Stream<AppLanguage> appLanguageChangedStream() = 0;  // emits only when one is stored

  // The stored language, else the system locale's language when supported, else English.
  // systemLocale: a locale name such as "de-CH" or "de_CH".
  virtual QCoro::Task<AppLanguage> getAppLanguage(std::string systemLocale) = 0;
  // The first supported language with that display name; English when none has it.
  virtual AppLanguage mapLanguageToAppLanguage(const std::string& displayName) const = 0;
  virtual std::string defaultAppLanguage() const = 0;  // the locale of English
};

// The language rule without storage: the first supported language whose code is contained in
// the locale's language code, English when none is.
AppLanguage appLanguageOfLocale(const std::string& systemLocale);

class GeneralSettingsServicesFactory {
public:
  static std::shared_ptr<GeneralSettingsServices> create(std::shared_ptr<SettingsRepository> repository);
};

void addGeneralSettingsServices(ioc::ServiceCollection& services);

}  // namespace halvex::settings
