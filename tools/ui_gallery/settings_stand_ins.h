/*
 * Backs the settings and licence screens with plain members, so nothing outlives the object. Each
 * boolean setting is one StoredFlag, which makes its getter, setter and stream share a single
 * source. The app language is split instead: an optional holds the choice and a separate subject
 * carries the changes. No coroutine here awaits anything, so a setter has taken effect by the time
 * its call returns.
 */
#pragma once
// Stand-ins of the services the sign-in, licence and settings screens follow, for the gallery:
// each keeps what it is told in memory.
#include <memory>
#include <optional>
#include <string>

#include "application/services/license_agreement/license_agreement_service.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "domain/settings/app_language.h"

namespace halvex::stand_ins {

// One stored flag and its change stream (which answers every new listener with the value).
class StoredFlag {
public:
  // Seeding the subject here is what lets value() dereference the current value without a check.
  explicit StoredFlag(bool value) : subject_(value) {}
  bool value() const { return *subject_.valueOrNull(); }
  // The new value is not compared with the old one, so setting the same value again is passed to
  // the subject too.
  void set(bool value) { subject_.add(value); }
  Stream<bool> stream() { return subject_.stream(); }

private:
  BehaviorSubject<bool> subject_;
};

// The flags are independent: switching expert demo mode on, for example, leaves demo mode as it
// was. Callers set up a combination through the public members or the setters.
class GeneralSettings final : public settings::GeneralSettingsServices {
public:
  QCoro::Task<bool> getCloudConnectionEnabled() override { co_return cloud.value(); }
  QCoro::Task<void> setCloudConnectionEnabled(bool v) override { cloud.set(v); co_return; }
  Stream<bool> cloudConnectionEnabledStream() override { return cloud.stream(); }
  QCoro::Task<bool> getDemoModeEnabled() override { co_return demo.value(); }
  QCoro::Task<void> setDemoModeEnabled(bool v) override { demo.set(v); co_return; }
  Stream<bool> demoModeEnabledStream() override { return demo.stream(); }
  QCoro::Task<bool> getExpertDemoModeEnabled() override { co_return expert.value(); }
  QCoro::Task<void> setExpertDemoModeEnabled(bool v) override { expert.set(v); co_return; }
  Stream<bool> expertDemoModeEnabledStream() override { return expert.stream(); }
  QCoro::Task<bool> getRemoveDemoModeBanner() override { co_return banner.value(); }
  QCoro::Task<void> setRemoveDemoModeBanner(bool v) override { banner.set(v); co_return; }
  Stream<bool> removeDemoModeBannerStream() override { return banner.stream(); }
  QCoro::Task<bool> getEnableWorkflowsForDemoMode() override { co_return workflows.value(); }
  QCoro::Task<void> setEnableWorkflowsForDemoMode(bool v) override { workflows.set(v); co_return; }
  Stream<bool> enableWorkflowsForDemoModeStream() override { return workflows.stream(); }
  QCoro::Task<bool> getUseProfileNameForDemoMode() override { co_return profileName.value(); }
  QCoro::Task<void> setUseProfileNameForDemoMode(bool v) override { profileName.set(v); co_return; }
  Stream<bool> useProfileNameForDemoModeStream() override { return profileName.stream(); }
  QCoro::Task<bool> getShowAllKPIs() override { co_return kpis.value(); }
  QCoro::Task<void> setShowAllKPIs(bool v) override { kpis.set(v); co_return; }
  Stream<bool> showAllKPIsStream() override { return kpis.stream(); }
  QCoro::Task<std::optional<settings::AppLanguage>> getSelectedAppLanguage() override { co_return language; }
  QCoro::Task<void> setSelectedAppLanguage(settings::AppLanguage l) override {
    // Stored before it is announced, so a listener that reads the language back during the event
    // gets the new one.
    language = l;
    languages.add(l);
    co_return;
  }
  Stream<settings::AppLanguage> appLanguageChangedStream() override { return languages.stream(); }
  QCoro::Task<settings::AppLanguage> getAppLanguage(std::string systemLocale) override {
    // A stored choice wins and the system locale is then ignored; the locale is mapped only while
    // nothing has been chosen.
    co_return language ? *language : settings::appLanguageOfLocale(systemLocale);
  }
  settings::AppLanguage mapLanguageToAppLanguage(const std::string& name) const override {
    // The display name must match exactly, including case. A name that matches no supported
    // language falls through to English.
    for (auto l : settings::supportedAppLanguages())
      if (settings::appLanguageDisplayName(l) == name) return l;
    return settings::AppLanguage::en;
  }
  // Fixed, and not affected by the selected language; it agrees with the fallback of
  // mapLanguageToAppLanguage().
  std::string defaultAppLanguage() const override { return "en"; }

  // Only the cloud connection starts switched on.
  StoredFlag cloud{true}, demo{false}, expert{false}, banner{false}, workflows{false}, profileName{false}, kpis{false};
  // Empty until a language is selected, which is the state in which getAppLanguage() follows the
  // system locale.
  std::optional<settings::AppLanguage> language;
  BroadcastSubject<settings::AppLanguage> languages;
};

// The delivered English agreement, accepted or not as the caller says.
class LicenseAgreements final : public app_configuration::LicenseAgreementService {
public:
  QCoro::Task<std::string> getLicenseAgreementUri() override {
    // The same document is named whatever language is selected in GeneralSettings, as the two
    // classes share no state.
    co_return "assets/licenses/halvex_LicensesV5.2.3_en_windows.html";
  }
  QCoro::Task<std::optional<std::string>> getIcpNumber() override { co_return icp; }
  QCoro::Task<void> acceptLicenseAgreement() override {
    // The interface can only move this to true. A caller that needs the unaccepted state again
    // resets the public field.
    accepted = true;
    co_return;
  }
  QCoro::Task<bool> isLicenseAgreementAccepted() override { co_return accepted; }

  bool accepted = false;
  std::optional<std::string> icp;
};

}  // namespace halvex::stand_ins
