/*
 * Reads and writes user settings one key at a time, with the stored:: helpers doing the access to
 * LocalSettings. Plain getters and setters only forward to a helper and leave defaults to their
 * callers. The scan settings and the units are also published: their setters write first and then
 * send the new value through a subject owned by the repository. Listeners and setters must
 * therefore share one instance, which the singleton registration provides.
 */
#include "infrastructure/data_provider/settings_repository_impl.h"

#include "application/repositories/read_on_listen.h"
#include "application/repositories/setting_keys.h"
#include "infrastructure/storage/local_settings.h"
#include "shared/ioc/service_provider.h"

namespace halvex::settings {

namespace stored {
namespace {
// Callers keep the returned pointer in a local, so the settings object stays alive while their own
// read or write is suspended.
QCoro::Task<std::shared_ptr<storage::LocalSettings>> localSettings() {
  co_return co_await ioc::serviceLocator()->getAsync<storage::LocalSettings>();
}
}  // namespace

// The key is taken by value because the coroutine suspends before using it; a reference could
// outlive the caller's string.
QCoro::Task<std::optional<bool>> readBool(std::string key) {
  auto settings = co_await localSettings();
  co_return co_await settings->tryGetBool(std::move(key));
}
QCoro::Task<void> writeBool(std::string key, bool value) {
  auto settings = co_await localSettings();
  // The value is handed over as a bool, not turned into text here. readBool asks for it with
  // tryGetBool, so the two must agree on the stored form.
  co_await settings->setString(std::move(key), value);
}
QCoro::Task<std::optional<std::string>> readString(std::string key) {
  auto settings = co_await localSettings();
  co_return co_await settings->tryGetString(std::move(key));
}
QCoro::Task<void> writeString(std::string key, std::string value) {
  auto settings = co_await localSettings();
  co_await settings->setString(std::move(key), std::move(value));
}
QCoro::Task<std::optional<std::int64_t>> readInt(std::string key) {
  auto settings = co_await localSettings();
  co_return co_await settings->tryGetInt(std::move(key));
}
QCoro::Task<void> writeInt(std::string key, std::int64_t value) {
  auto settings = co_await localSettings();
  co_await settings->setInt(std::move(key), value);
}
}  // namespace stored

using namespace stored;

// The streams are wired here and not in the constructor because a weak pointer exists only once a
// shared_ptr owns the object. The private constructor rules out make_shared, hence the plain new.
std::shared_ptr<SettingsRepositoryImpl> SettingsRepositoryImpl::create() {
  std::shared_ptr<SettingsRepositoryImpl> repository(new SettingsRepositoryImpl());
  // The read hooks get a weak pointer, so the repository's own subjects do not keep it alive.
  std::weak_ptr<SettingsRepositoryImpl> weak = repository;
  // Only the pointer to the key is captured, so the key text must live as long as the repository,
  // as a constant does.
  auto storedInt = [](const char* key) {
    return [key] { return asOptional(readInt(key)); };
  };
  readOnEveryListen<std::optional<std::int64_t>>(weak, repository->scanMode_, storedInt(keys::qvBusScanMode));
  readOnEveryListen<std::optional<std::int64_t>>(weak, repository->scanWaitTime_, storedInt(keys::qvBusScanWaitTime));
  return repository;
}

// Nothing is awaited here: the helper's task is returned as it is, and an unset value reaches the
// caller as an empty optional. The other one-line getters and setters work the same way.
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getCloudConnectionEnabled() { return readBool(keys::cloudConnection); }
QCoro::Task<void> SettingsRepositoryImpl::setCloudConnectionEnabled(bool v) { return writeBool(keys::cloudConnection, v); }

// A failed read, a missing value and a code that makes the lookup throw all end in the same empty
// result.
QCoro::Task<std::optional<AppLanguage>> SettingsRepositoryImpl::getSelectedLanguage() {
  try {
    auto code = co_await readString(keys::savedSelectedLanguage);
    if (code) co_return appLanguageFromCode(*code);
  } catch (...) {  // an unreadable language is no language: the language rule applies
  }
  co_return std::nullopt;
}
QCoro::Task<void> SettingsRepositoryImpl::setSelectedLanguage(AppLanguage language) {
  return writeString(keys::savedSelectedLanguage, appLanguageCode(language));
}
const std::vector<AppLanguage>& SettingsRepositoryImpl::getSupportedLanguages() const { return supportedAppLanguages(); }

QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getDemoModeEnabled() { return readBool(keys::demoMode); }
QCoro::Task<void> SettingsRepositoryImpl::setDemoModeEnabled(bool v) { return writeBool(keys::demoMode, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getExpertDemoModeEnabled() { return readBool(keys::expertDemoMode); }
QCoro::Task<void> SettingsRepositoryImpl::setExpertDemoModeEnabled(bool v) { return writeBool(keys::expertDemoMode, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getRemoveDemoModeBanner() { return readBool(keys::removeDemoModeBanner); }
QCoro::Task<void> SettingsRepositoryImpl::setRemoveDemoModeBanner(bool v) { return writeBool(keys::removeDemoModeBanner, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getEnableWorkflowsForDemoMode() {
  return readBool(keys::enableWorkflowsForDemoMode);
}
QCoro::Task<void> SettingsRepositoryImpl::setEnableWorkflowsForDemoMode(bool v) {
  return writeBool(keys::enableWorkflowsForDemoMode, v);
}
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getUseProfileNameForDemoMode() {
  return readBool(keys::useProfileNameForDemoMode);
}
QCoro::Task<void> SettingsRepositoryImpl::setUseProfileNameForDemoMode(bool v) {
  return writeBool(keys::useProfileNameForDemoMode, v);
}
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getShowAllKPIs() { return readBool(keys::showAllKpis); }
QCoro::Task<void> SettingsRepositoryImpl::setShowAllKPIs(bool v) { return writeBool(keys::showAllKpis, v); }

QCoro::Task<std::optional<std::int64_t>> SettingsRepositoryImpl::getQvBusScannerMode() { return readInt(keys::qvBusScanMode); }
// The value is published only after the write has finished. If the write throws, listeners are not
// told of a value that was never stored.
QCoro::Task<void> SettingsRepositoryImpl::setQvBusScannerMode(std::int64_t value) {
  co_await writeInt(keys::qvBusScanMode, value);
  scanMode_.add(value);
}
Stream<std::optional<std::int64_t>> SettingsRepositoryImpl::getQvBusScannerModeStream() { return scanMode_.stream(); }
QCoro::Task<std::optional<std::int64_t>> SettingsRepositoryImpl::getQvBusScannerWaitTime() {
  return readInt(keys::qvBusScanWaitTime);
}
// Same order as the scanner mode: store first, then tell the listeners.
QCoro::Task<void> SettingsRepositoryImpl::setQvBusScannerWaitTime(std::int64_t seconds) {
  co_await writeInt(keys::qvBusScanWaitTime, seconds);
  scanWaitTime_.add(seconds);
}
Stream<std::optional<std::int64_t>> SettingsRepositoryImpl::getQvBusScannerWaitTimeStream() {
  return scanWaitTime_.stream();
}

QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getDebugMode() { return readBool(keys::debugMode); }
QCoro::Task<void> SettingsRepositoryImpl::setDebugMode(bool v) { return writeBool(keys::debugMode, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getStatsForNerds() { return readBool(keys::statsForNerds); }
QCoro::Task<void> SettingsRepositoryImpl::setStatsForNerds(bool v) { return writeBool(keys::statsForNerds, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getShowRawData() { return readBool(keys::showRawData); }
QCoro::Task<void> SettingsRepositoryImpl::setShowRawData(bool v) { return writeBool(keys::showRawData, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getLoadExternalProfiles() { return readBool(keys::loadExternalProfiles); }
QCoro::Task<void> SettingsRepositoryImpl::setLoadExternalProfiles(bool v) { return writeBool(keys::loadExternalProfiles, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getEnable9600Baud() { return readBool(keys::enable9600Baud); }
QCoro::Task<void> SettingsRepositoryImpl::setEnable9600Baud(bool v) { return writeBool(keys::enable9600Baud, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getAlwaysReadAfterWrite() { return readBool(keys::alwaysReadAfterWrite); }
QCoro::Task<void> SettingsRepositoryImpl::setAlwaysReadAfterWrite(bool v) { return writeBool(keys::alwaysReadAfterWrite, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getLogToFiles() { return readBool(keys::logToFiles); }
QCoro::Task<void> SettingsRepositoryImpl::setLogToFiles(bool v) { return writeBool(keys::logToFiles, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getLogToSystem() { return readBool(keys::logToSystem); }
QCoro::Task<void> SettingsRepositoryImpl::setLogToSystem(bool v) { return writeBool(keys::logToSystem, v); }
QCoro::Task<std::optional<bool>> SettingsRepositoryImpl::getShowLogToErrors() { return readBool(keys::showLogOnErrors); }
QCoro::Task<void> SettingsRepositoryImpl::setShowLogToErrors(bool v) { return writeBool(keys::showLogOnErrors, v); }

// The category's name is itself the storage key and the unit's name the stored text, so renaming
// either one makes values that are already stored unreachable.
QCoro::Task<std::optional<units::Unit>> SettingsRepositoryImpl::getUnitOfCategory(units::UnitCategory category) {
  try {
    auto name = co_await readString(units::unitCategoryName(category));
    if (name) co_return units::unitFromName(*name);
  } catch (...) {  // an unreadable unit is no unit: the default applies
  }
  co_return std::nullopt;
}

// Listeners get the complete map, not just the changed unit, so all categories are read again
// after the write. The write has to come first, or the map would carry the old unit.
QCoro::Task<void> SettingsRepositoryImpl::setUnitOfCategory(units::UnitCategory category, units::Unit unit) {
  co_await writeString(units::unitCategoryName(category), units::unitName(unit));
  unitSettings_.add(co_await getUnitSettings());
}

// Categories without a readable unit are left out of the map and no default is filled in. With two
// units stored, the result has two entries, however many categories there are.
QCoro::Task<UnitSettings> SettingsRepositoryImpl::getUnitSettings() {
  UnitSettings settings;
  for (auto category : units::allUnitCategories())
    if (auto unit = co_await getUnitOfCategory(category)) settings[category] = *unit;
  co_return settings;
}

// Unlike the scan streams, the unit settings are read only when the first listener arrives.
Stream<UnitSettings> SettingsRepositoryImpl::getUnitSettingsStream() {
  // The stream may be kept longer than the repository. It holds only a weak pointer, and listening
  // after the repository is gone yields an empty subscription.
  std::weak_ptr<SettingsRepositoryImpl> weak = weak_from_this();
  return Stream<UnitSettings>([weak](StreamObserver<UnitSettings> observer) -> Subscription {
    auto self = weak.lock();
    if (!self) return {};
    // Must be asked before listen() below, since afterwards the new listener would count itself
    // and the first read would never start.
    bool first = !self->unitSettings_.hasListener();
    auto subscription = self->unitSettings_.stream().listen(observer.onData, observer.onError, observer.onDone);
    // The read starts after the listener is subscribed, so its result, sent through the shared
    // subject, can reach it. A listener that joins while another is present starts no read.
    if (first) fireAndForget(detail::emitRead<UnitSettings>(weak, &self->unitSettings_, [self = self.get()] {
      return asOptional(self->getUnitSettings());
    }));
    return subscription;
  });
}

// One shared instance matters here: a setter called on a second repository would publish to
// subjects that nobody listens to.
void addSettingsRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactory<SettingsRepository>([] { return SettingsRepositoryFactory::create(); });
}

}  // namespace halvex::settings
