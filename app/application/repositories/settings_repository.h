#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include <map>

#include "domain/settings/app_language.h"
#include "domain/units/unit.h"
#include "shared/async/stream.h"

namespace halvex::settings {

// Typed reads and writes of the user settings. No defaults here: an absent key reads as nothing,
// the services apply defaults and gating.
class GeneralSettingsRepository {
public:
  virtual ~GeneralSettingsRepository() = default;
  virtual QCoro::Task<std::optional<bool>> getCloudConnectionEnabled() = 0;
  virtual QCoro::Task<void> setCloudConnectionEnabled(bool value) = 0;
  // Nothing for an unknown code and for any failure of the read.
  virtual QCoro::Task<std::optional<AppLanguage>> getSelectedLanguage() = 0;
  virtual QCoro::Task<void> setSelectedLanguage(AppLanguage language) = 0;
  virtual const std::vector<AppLanguage>& getSupportedLanguages() const = 0;
  virtual QCoro::Task<std::optional<bool>> getDemoModeEnabled() = 0;
  virtual QCoro::Task<void> setDemoModeEnabled(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getExpertDemoModeEnabled() = 0;
  virtual QCoro::Task<void> setExpertDemoModeEnabled(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getRemoveDemoModeBanner() = 0;
  virtual QCoro::Task<void> setRemoveDemoModeBanner(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getEnableWorkflowsForDemoMode() = 0;
  virtual QCoro::Task<void> setEnableWorkflowsForDemoMode(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getUseProfileNameForDemoMode() = 0;
  virtual QCoro::Task<void> setUseProfileNameForDemoMode(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getShowAllKPIs() = 0;
  virtual QCoro::Task<void> setShowAllKPIs(bool value) = 0;
  virtual QCoro::Task<std::optional<std::int64_t>> getQvBusScannerMode() = 0;
  virtual QCoro::Task<void> setQvBusScannerMode(std::int64_t value) = 0;
  // Every new listener makes all current listeners receive the stored value again.
  virtual Stream<std::optional<std::int64_t>> getQvBusScannerModeStream() = 0;
  virtual QCoro::Task<std::optional<std::int64_t>> getQvBusScannerWaitTime() = 0;
  virtual QCoro::Task<void> setQvBusScannerWaitTime(std::int64_t seconds) = 0;
  virtual Stream<std::optional<std::int64_t>> getQvBusScannerWaitTimeStream() = 0;
};

class DebugSettingsRepository {
public:
  virtual ~DebugSettingsRepository() = default;
  virtual QCoro::Task<std::optional<bool>> getDebugMode() = 0;
  virtual QCoro::Task<void> setDebugMode(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getStatsForNerds() = 0;
  virtual QCoro::Task<void> setStatsForNerds(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getShowRawData() = 0;
  virtual QCoro::Task<void> setShowRawData(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getLoadExternalProfiles() = 0;
  virtual QCoro::Task<void> setLoadExternalProfiles(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getEnable9600Baud() = 0;
  virtual QCoro::Task<void> setEnable9600Baud(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getAlwaysReadAfterWrite() = 0;
  virtual QCoro::Task<void> setAlwaysReadAfterWrite(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getLogToFiles() = 0;
  virtual QCoro::Task<void> setLogToFiles(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getLogToSystem() = 0;
  virtual QCoro::Task<void> setLogToSystem(bool value) = 0;
  virtual QCoro::Task<std::optional<bool>> getShowLogToErrors() = 0;
  virtual QCoro::Task<void> setShowLogToErrors(bool value) = 0;
};

using UnitSettings = units::UnitSettings;

// The unit the user chose per category, stored under the category's name.
class UnitSettingsRepository {
public:
  virtual ~UnitSettingsRepository() = default;
  // Nothing when none is stored, for an unknown unit name and for any failure of the read.
  virtual QCoro::Task<std::optional<units::Unit>> getUnitOfCategory(units::UnitCategory category) = 0;
  virtual QCoro::Task<void> setUnitOfCategory(units::UnitCategory category, units::Unit unit) = 0;
  // The stored units; categories without one are left out.
  virtual QCoro::Task<UnitSettings> getUnitSettings() = 0;
  virtual Stream<UnitSettings> getUnitSettingsStream() = 0;
};

class SettingsRepository : public GeneralSettingsRepository,
                           public DebugSettingsRepository,
                           public UnitSettingsRepository {};

}  // namespace halvex::settings
