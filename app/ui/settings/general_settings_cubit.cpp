/*
 * Holds the interface language, the cloud connection flag and the demo-mode flag as one state and
 * writes the user's changes to the settings services. Changes arrive two ways: from the two
 * settings streams subscribed to at construction, and from the methods, which store a value first
 * and then emit it. Switching the cloud connection off takes two steps, a request that only raises
 * the dialog flag and a separate call that does the work. The asynchronous methods hold a shared
 * pointer to the cubit, so it has to be owned by one.
 */
#include "ui/settings/general_settings_cubit.h"

#include "domain/settings/app_language.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {

namespace {

// Rebuilds the whole list in the order of the supported languages and marks the entry whose
// display name equals the given one. A name that matches none leaves every entry unselected, which
// is not an error.
std::vector<Language> languagesWithSelected(const std::string& selectedName) {
  std::vector<Language> languages;
  for (auto language : settings::supportedAppLanguages()) {
    const std::string& name = settings::appLanguageDisplayName(language);
    languages.push_back({name, name == selectedName});
  }
  return languages;
}

}  // namespace

GeneralSettingsCubit::GeneralSettingsCubit(std::shared_ptr<cloud::AuthenticationService> authentication,
                                           std::shared_ptr<settings::GeneralSettingsServices> settings,
                                           std::shared_ptr<report::ReportService> reports)
    : SafeCubit(GeneralSettingsState{std::nullopt, languagesWithSelected("")}),
      authentication_(std::move(authentication)),
      settings_(std::move(settings)),
      reports_(std::move(reports)),
      logger_(logging::LoggerFactoryInstance::getLogger<GeneralSettingsCubit>()) {
  cloudConnection_ = settings_->cloudConnectionEnabledStream().listen(
      [this](bool enabled) { emitWith([enabled](GeneralSettingsState& s) { s.isCloudConnectionEnabled = enabled; }); });
  demoMode_ = settings_->demoModeEnabledStream().listen(
      [this](bool enabled) { emitWith([enabled](GeneralSettingsState& s) { s.isDemoModeEnabled = enabled; }); });
}

GeneralSettingsCubit::~GeneralSettingsCubit() { close(); }

// Runs from the destructor as well as from callers, so each step has to bear being repeated. The
// subscriptions are cancelled before the base closes, so that neither stream emits into a closed
// cubit.
void GeneralSettingsCubit::close() {
  cloudConnection_.cancel();
  demoMode_.cancel();
  SafeCubit::close();
}

// Copies the current state, lets the caller alter the copy and emits that, so fields the change
// doesn't touch keep their latest values. After an await this reads the state as it is then, not
// as it was before.
void GeneralSettingsCubit::emitWith(const std::function<void(GeneralSettingsState&)>& change) {
  GeneralSettingsState next = state();
  change(next);
  emitState(std::move(next));
}

std::vector<std::string> GeneralSettingsCubit::supportedLocales() {
  std::vector<std::string> codes;
  for (auto language : settings::supportedAppLanguages()) codes.push_back(settings::appLanguageCode(language));
  return codes;
}

// Returns only the language code of the resolved locale; a region in the device locale can
// influence the match but isn't part of the result.
std::string GeneralSettingsCubit::localResolutionCallback(const std::string& deviceLocale) {
  std::vector<l10n::Locale> supported;
  for (const auto& code : supportedLocales()) supported.push_back(l10n::Locale::parse(code));
  return l10n::resolveLocale(l10n::Locale::parse(deviceLocale), supported).languageCode;
}

QCoro::Task<void> GeneralSettingsCubit::loadLanguageSettings(std::string interfaceLocale) {
  // Keeps the cubit alive while the coroutine is suspended, even if the last outside owner lets
  // go. The lock gives null when no shared pointer owns the object, and then nothing protects the
  // code after the await.
  const auto keepAlive = weak_from_this().lock();
  auto reading = settings_->getAppLanguage(interfaceLocale);
  const settings::AppLanguage language = co_await std::move(reading);
  emitWith([language](GeneralSettingsState& s) {
    s.locale = settings::appLanguageCode(language);
    s.supportedLanguages = languagesWithSelected(settings::appLanguageDisplayName(language));
  });
}

QCoro::Task<void> GeneralSettingsCubit::onSelectLanguage(Language language) {
  const auto keepAlive = weak_from_this().lock();
  // Only the display name of the passed entry counts; its selected flag is ignored. The stored
  // value, the locale code and the list mark are then all derived from this one mapped language.
  const settings::AppLanguage chosen = settings_->mapLanguageToAppLanguage(language.displayName);
  auto storing = settings_->setSelectedAppLanguage(chosen);
  co_await std::move(storing);
  emitWith([chosen](GeneralSettingsState& s) { s.locale = settings::appLanguageCode(chosen); });
  updateSelectedLanguageState(Language{settings::appLanguageDisplayName(chosen), true});
}

void GeneralSettingsCubit::updateSelectedLanguageState(const Language& language) {
  emitWith([&](GeneralSettingsState& s) { s.supportedLanguages = languagesWithSelected(language.displayName); });
}

// Switching on is applied at once. Switching off leaves the setting and the state's connection
// flag as they are and just asks for the dialog; the change itself needs a later
// updateCloudConnectionStatus(false).
void GeneralSettingsCubit::toggleCloudConnection(bool enabled) {
  if (enabled) {
    fireAndForget(updateCloudConnectionStatus(true));
    return;
  }
  showDisableCloudConnectionDialog(true);
}

// When disabling, the user's report jobs are deleted before the setting is stored, and the state
// follows last. When enabling, the user lookup and the deletion are skipped.
QCoro::Task<void> GeneralSettingsCubit::updateCloudConnectionStatus(bool enabled) {
  const auto keepAlive = weak_from_this().lock();
  if (!enabled) {
    // A sign-out at the same time may leave no user to ask for: then its own sign-out has
    // dealt with the reports, and the setting is still stored.
    std::optional<cloud::HalvexCloudUserDto> user;
    // Covers only the lookup of the user. An exception from the deletion or from storing the
    // setting leaves the coroutine, and the steps after it don't run.
    try {
      auto asking = authentication_->getUser();
      user = co_await std::move(asking);
    } catch (const std::exception& e) {
      logger_->warning("No signed-in user to disable the Cloud Connection for: {Error}", {e.what()});
    }
    if (user) {
      auto deleting = reports_->deleteAllMidReportJobs("User " + user->id + " disabled Cloud Connection.", user->id);
      co_await std::move(deleting);
    }
  }
  auto storing = settings_->setCloudConnectionEnabled(enabled);
  co_await std::move(storing);
  emitWith([enabled](GeneralSettingsState& s) { s.isCloudConnectionEnabled = enabled; });
}

// Nothing in the cubit lowers the flag by itself; the caller passes false once the dialog has been
// dealt with.
void GeneralSettingsCubit::showDisableCloudConnectionDialog(bool show) {
  emitWith([show](GeneralSettingsState& s) { s.showDisableCloudConnectionDialog = show; });
}

}  // namespace halvex::ui
