/*
 * Declares the settings repository and the stored:: helpers that it shares with smaller
 * repositories. Getters return optionals, so "never set" stays distinct from a stored false or
 * zero. Three of the settings groups can also be watched through streams, fed by subjects that
 * live in the repository object.
 */
#pragma once
#include <memory>
#include <string>

#include "application/repositories/settings_repository.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::settings {

// Every operation fetches LocalSettings from the global locator at the time of the call.
class SettingsRepositoryImpl final : public SettingsRepository,
                                     public std::enable_shared_from_this<SettingsRepositoryImpl> {
public:
  // The only way to get an instance: it connects the scan streams after the object is owned by a
  // shared_ptr, which weak_from_this() also relies on.
  static std::shared_ptr<SettingsRepositoryImpl> create();

  QCoro::Task<std::optional<bool>> getCloudConnectionEnabled() override;
  QCoro::Task<void> setCloudConnectionEnabled(bool value) override;
  // Gives none for an unset or unreadable language instead of throwing, so the caller has to
  // choose one.
  QCoro::Task<std::optional<AppLanguage>> getSelectedLanguage() override;
  QCoro::Task<void> setSelectedLanguage(AppLanguage language) override;
  const std::vector<AppLanguage>& getSupportedLanguages() const override;
  QCoro::Task<std::optional<bool>> getDemoModeEnabled() override;
  QCoro::Task<void> setDemoModeEnabled(bool value) override;
  QCoro::Task<std::optional<bool>> getExpertDemoModeEnabled() override;
  QCoro::Task<void> setExpertDemoModeEnabled(bool value) override;
  QCoro::Task<std::optional<bool>> getRemoveDemoModeBanner() override;
  QCoro::Task<void> setRemoveDemoModeBanner(bool value) override;
  QCoro::Task<std::optional<bool>> getEnableWorkflowsForDemoMode() override;
  QCoro::Task<void> setEnableWorkflowsForDemoMode(bool value) override;
  QCoro::Task<std::optional<bool>> getUseProfileNameForDemoMode() override;
  QCoro::Task<void> setUseProfileNameForDemoMode(bool value) override;
  QCoro::Task<std::optional<bool>> getShowAllKPIs() override;
  QCoro::Task<void> setShowAllKPIs(bool value) override;
  QCoro::Task<std::optional<std::int64_t>> getQvBusScannerMode() override;
  // Stores the value and then sends it to the listeners of the stream below.
  QCoro::Task<void> setQvBusScannerMode(std::int64_t value) override;
  Stream<std::optional<std::int64_t>> getQvBusScannerModeStream() override;
  QCoro::Task<std::optional<std::int64_t>> getQvBusScannerWaitTime() override;
  QCoro::Task<void> setQvBusScannerWaitTime(std::int64_t seconds) override;
  // The element is optional because a listener is also given the stored value, which may not be
  // set.
  Stream<std::optional<std::int64_t>> getQvBusScannerWaitTimeStream() override;

  QCoro::Task<std::optional<bool>> getDebugMode() override;
  QCoro::Task<void> setDebugMode(bool value) override;
  QCoro::Task<std::optional<bool>> getStatsForNerds() override;
  QCoro::Task<void> setStatsForNerds(bool value) override;
  QCoro::Task<std::optional<bool>> getShowRawData() override;
  QCoro::Task<void> setShowRawData(bool value) override;
  QCoro::Task<std::optional<bool>> getLoadExternalProfiles() override;
  QCoro::Task<void> setLoadExternalProfiles(bool value) override;
  QCoro::Task<std::optional<bool>> getEnable9600Baud() override;
  QCoro::Task<void> setEnable9600Baud(bool value) override;
  QCoro::Task<std::optional<bool>> getAlwaysReadAfterWrite() override;
  QCoro::Task<void> setAlwaysReadAfterWrite(bool value) override;
  QCoro::Task<std::optional<bool>> getLogToFiles() override;
  QCoro::Task<void> setLogToFiles(bool value) override;
  QCoro::Task<std::optional<bool>> getLogToSystem() override;
  QCoro::Task<void> setLogToSystem(bool value) override;
  QCoro::Task<std::optional<bool>> getShowLogToErrors() override;
  QCoro::Task<void> setShowLogToErrors(bool value) override;

  QCoro::Task<std::optional<units::Unit>> getUnitOfCategory(units::UnitCategory category) override;
  // Sends the full set of units to listeners, not only the changed one.
  QCoro::Task<void> setUnitOfCategory(units::UnitCategory category, units::Unit unit) override;
  // Holds only categories with a readable stored unit; look a category up before relying on it.
  QCoro::Task<UnitSettings> getUnitSettings() override;
  Stream<UnitSettings> getUnitSettingsStream() override;

private:
  // Private so that nobody can build a repository whose scan streams are not connected.
  SettingsRepositoryImpl() = default;
  // Filled by setUnitOfCategory() and by the read that the first listener starts.
  BroadcastSubject<UnitSettings> unitSettings_;
  // The two scan subjects are handed by reference to the read hooks in create(), so they must stay
  // members of the object that the weak pointer guards.
  BroadcastSubject<std::optional<std::int64_t>> scanMode_;
  BroadcastSubject<std::optional<std::int64_t>> scanWaitTime_;
};

// Gives callers the interface type, so they do not depend on the implementation class.
class SettingsRepositoryFactory {
public:
  static std::shared_ptr<SettingsRepository> create() { return SettingsRepositoryImpl::create(); }
};

void addSettingsRepository(ioc::ServiceCollection& services);

// Reads and writes of one key of LocalSettings from the global locator, for the small
// repositories that keep their own keys in the same file.
namespace stored {
// An empty optional from LocalSettings is passed on unchanged; choosing a default is up to the
// caller.
QCoro::Task<std::optional<bool>> readBool(std::string key);
// Keys share one namespace across the repositories, so a new key must not collide with an existing
// one, unit category names included.
QCoro::Task<void> writeBool(std::string key, bool value);
QCoro::Task<std::optional<std::string>> readString(std::string key);
QCoro::Task<void> writeString(std::string key, std::string value);
QCoro::Task<std::optional<std::int64_t>> readInt(std::string key);
QCoro::Task<void> writeInt(std::string key, std::int64_t value);
}  // namespace stored

}  // namespace halvex::settings
