/*
 * Reads and writes the general settings through the settings repository and announces changes on
 * one broadcast subject per setting. A getter awaits the stored optional value and fills in a
 * default, and a setter awaits the store and then emits to the subject behind the matching stream.
 * attachStreams ties each subject to its getter and has to run once, after a shared_ptr owns the
 * object, so instances come from the factory. Three demo settings are readable only through the
 * expert demo mode flag, and the language falls back to the system locale.
 */
#include "application/use_cases/settings/general_settings/general_settings_services.h"

#include "application/repositories/read_on_listen.h"
#include "shared/ioc/service_provider.h"

namespace halvex::settings {
namespace {

using BoolRead = QCoro::Task<std::optional<bool>> (SettingsRepository::*)();
using BoolWrite = QCoro::Task<void> (SettingsRepository::*)(bool);

class GeneralSettingsServicesImpl final : public GeneralSettingsServices,
                                          public std::enable_shared_from_this<GeneralSettingsServicesImpl> {
public:
  explicit GeneralSettingsServicesImpl(std::shared_ptr<SettingsRepository> repository)
      : repository_(std::move(repository)) {}

  void attachStreams() {
    // weak_from_this is empty until a shared_ptr owns the object, so this cannot move into the
    // constructor. The callbacks work on a raw this, and self goes along as the handle to the
    // object's lifetime.
    std::weak_ptr<void> self = weak_from_this();
    using Impl = GeneralSettingsServicesImpl;
    readOnEveryListen(self, cloud_, this, &Impl::getCloudConnectionEnabled);
    readOnEveryListen(self, demo_, this, &Impl::getDemoModeEnabled);
    readOnEveryListen(self, expertDemo_, this, &Impl::getExpertDemoModeEnabled);
    readOnEveryListen(self, removeBanner_, this, &Impl::getRemoveDemoModeBanner);
    readOnEveryListen(self, workflows_, this, &Impl::getEnableWorkflowsForDemoMode);
    readOnEveryListen(self, profileName_, this, &Impl::getUseProfileNameForDemoMode);
    readOnEveryListen(self, showAllKpis_, this, &Impl::getShowAllKPIs);
    // The element type is spelled out because the getter yields an optional language while the
    // subject carries a plain one.
    readOnEveryListen<AppLanguage>(self, language_, [this] { return getSelectedAppLanguage(); });
  }

  // Does not use storedOrFalse because a missing value has to read as true here: nothing stored
  // gives true, a stored false stays false.
  QCoro::Task<bool> getCloudConnectionEnabled() override {
    auto reading = repository_->getCloudConnectionEnabled();
    const auto stored = co_await std::move(reading);
    co_return stored.value_or(true);
  }
  QCoro::Task<void> setCloudConnectionEnabled(bool v) override {
    return write(&SettingsRepository::setCloudConnectionEnabled, cloud_, v);
  }
  Stream<bool> cloudConnectionEnabledStream() override { return cloud_.stream(); }

  QCoro::Task<bool> getDemoModeEnabled() override { return storedOrFalse(&SettingsRepository::getDemoModeEnabled); }
  QCoro::Task<void> setDemoModeEnabled(bool v) override { return write(&SettingsRepository::setDemoModeEnabled, demo_, v); }
  Stream<bool> demoModeEnabledStream() override { return demo_.stream(); }

  QCoro::Task<bool> getExpertDemoModeEnabled() override {
    return storedOrFalse(&SettingsRepository::getExpertDemoModeEnabled);
  }
  QCoro::Task<void> setExpertDemoModeEnabled(bool v) override {
    return write(&SettingsRepository::setExpertDemoModeEnabled, expertDemo_, v);
  }
  Stream<bool> expertDemoModeEnabledStream() override { return expertDemo_.stream(); }

  // The gate applies to reading only. The setter stores its value whatever the expert flag says,
  // so a stored true reads as true again once expert demo mode is on.
  QCoro::Task<bool> getRemoveDemoModeBanner() override { return gatedByExpertDemoMode(&SettingsRepository::getRemoveDemoModeBanner); }
  QCoro::Task<void> setRemoveDemoModeBanner(bool v) override {
    return write(&SettingsRepository::setRemoveDemoModeBanner, removeBanner_, v);
  }
  Stream<bool> removeDemoModeBannerStream() override { return removeBanner_.stream(); }

  QCoro::Task<bool> getEnableWorkflowsForDemoMode() override {
    return gatedByExpertDemoMode(&SettingsRepository::getEnableWorkflowsForDemoMode);
  }
  QCoro::Task<void> setEnableWorkflowsForDemoMode(bool v) override {
    return write(&SettingsRepository::setEnableWorkflowsForDemoMode, workflows_, v);
  }
  Stream<bool> enableWorkflowsForDemoModeStream() override { return workflows_.stream(); }

  QCoro::Task<bool> getUseProfileNameForDemoMode() override {
    return gatedByExpertDemoMode(&SettingsRepository::getUseProfileNameForDemoMode);
  }
  QCoro::Task<void> setUseProfileNameForDemoMode(bool v) override {
    return write(&SettingsRepository::setUseProfileNameForDemoMode, profileName_, v);
  }
  Stream<bool> useProfileNameForDemoModeStream() override { return profileName_.stream(); }

  QCoro::Task<bool> getShowAllKPIs() override { return storedOrFalse(&SettingsRepository::getShowAllKPIs); }
  QCoro::Task<void> setShowAllKPIs(bool v) override { return write(&SettingsRepository::setShowAllKPIs, showAllKpis_, v); }
  Stream<bool> showAllKPIsStream() override { return showAllKpis_.stream(); }

  // Hands on the empty optional when nothing is stored, unlike the bool getters, so that
  // getAppLanguage can tell "no choice" from a chosen language.
  QCoro::Task<std::optional<AppLanguage>> getSelectedAppLanguage() override {
    return repository_->getSelectedLanguage();
  }
  QCoro::Task<void> setSelectedAppLanguage(AppLanguage language) override {
    co_await repository_->setSelectedLanguage(language);
    // Emitted after the store has completed; if storing throws, listeners hear nothing of the
    // language.
    language_.add(language);
  }
  Stream<AppLanguage> appLanguageChangedStream() override { return language_.stream(); }

  // The locale is taken by value so the coroutine owns its copy across suspension. A stored
  // language wins over the locale: with English stored, any systemLocale gives English.
  QCoro::Task<AppLanguage> getAppLanguage(std::string systemLocale) override {
    auto candidate = appLanguageOfLocale(systemLocale);
    auto stored = co_await getSelectedAppLanguage();
    co_return stored.value_or(candidate);
  }

  // The comparison is exact, so a display name with other spacing or spelling ends at English.
  AppLanguage mapLanguageToAppLanguage(const std::string& displayName) const override {
    for (auto language : supportedAppLanguages())
      if (appLanguageDisplayName(language) == displayName) return language;
    return AppLanguage::en;
  }

  std::string defaultAppLanguage() const override { return appLanguageLocale(AppLanguage::en); }

private:
  // Named tasks: GCC 12 leaks a task left as a temporary inside the awaited expression.
  QCoro::Task<bool> storedOrFalse(BoolRead read) {
    // The member pointer is applied to the dereferenced repository because shared_ptr has no ->*
    // operator.
    auto reading = ((*repository_).*read)();
    const auto stored = co_await std::move(reading);
    co_return stored.value_or(false);
  }
  // Asks the expert flag first and returns false without touching the setting when it is off or
  // was never stored. With the flag on, a stored true gives true and a missing value gives false.
  QCoro::Task<bool> gatedByExpertDemoMode(BoolRead read) {
    auto asking = getExpertDemoModeEnabled();
    if (!co_await std::move(asking)) co_return false;
    auto reading = ((*repository_).*read)();
    const auto stored = co_await std::move(reading);
    co_return stored.value_or(false);
  }
  // Stores first and emits second, so a listener never gets a value from here whose store threw.
  // The task refers to this object and its subject without owning them, so the services must
  // outlive it.
  QCoro::Task<void> write(BoolWrite store, BroadcastSubject<bool>& subject, bool value) {
    co_await ((*repository_).*store)(value);
    subject.add(value);
  }

  std::shared_ptr<SettingsRepository> repository_;
  // One subject per bool setting. Each must be paired with its own getter in attachStreams and its
  // own setter, since the shared type lets a mix-up compile.
  BroadcastSubject<bool> cloud_, demo_, expertDemo_, removeBanner_, workflows_, profileName_, showAllKpis_;
  BroadcastSubject<AppLanguage> language_;
};

}  // namespace

AppLanguage appLanguageOfLocale(const std::string& systemLocale) {
  // Cuts at the first separator: "de-CH" and "de_CH" both give "de". Without a separator
  // find_first_of returns npos and substr keeps the whole text.
  auto languageCode = systemLocale.substr(0, systemLocale.find_first_of("-_"));
  // The order of the supported languages decides when several codes are contained. An empty locale
  // contains no non-empty code and so ends at English.
  for (auto language : supportedAppLanguages())
    if (languageCode.find(appLanguageCode(language)) != std::string::npos) return language;
  return AppLanguage::en;
}

std::shared_ptr<GeneralSettingsServices> GeneralSettingsServicesFactory::create(
    std::shared_ptr<SettingsRepository> repository) {
  auto services = std::make_shared<GeneralSettingsServicesImpl>(std::move(repository));
  services->attachStreams();
  return services;
}

// Registered as a singleton because the subjects live in the instance: a setter called on one
// instance would not reach listeners of another.
void addGeneralSettingsServices(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<GeneralSettingsServices>(
      [](ioc::ServiceProvider& locator) { return GeneralSettingsServicesFactory::create(locator.get<SettingsRepository>()); });
}

}  // namespace halvex::settings
