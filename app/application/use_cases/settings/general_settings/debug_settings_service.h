#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "application/feature_flags/feature_flag_repository.h"
#include "application/repositories/settings_repository.h"
#include "halvex_logging/logger.h"
#include "shared/async/stream.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "shared/logging/use_cases/log_to_system_console_use_case.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::settings {

// Debug mode and the options that only count while it is on; switches file and console logging.
class DebugSettingsService {
public:
  virtual ~DebugSettingsService() = default;

  virtual QCoro::Task<bool> getDebugMode() = 0;
  virtual QCoro::Task<void> setDebugMode(bool value) = 0;
  virtual Stream<bool> debugModeActiveStream() = 0;
  // On by default where file logging is opt-out (preview, dev); else only with debug mode.
  virtual QCoro::Task<bool> getLogToFiles() = 0;
  virtual QCoro::Task<void> setLogToFiles(bool value) = 0;
  virtual QCoro::Task<bool> getLogToSystem() = 0;
  virtual QCoro::Task<void> setLogToSystem(bool value) = 0;
  virtual QCoro::Task<bool> getShowLogOnErrors() = 0;  // needs debug mode and log to files
  virtual QCoro::Task<void> setShowLogOnErrors(bool value) = 0;
  virtual QCoro::Task<bool> getLoadExternalProfiles() = 0;
  virtual QCoro::Task<void> setLoadExternalProfiles(bool value) = 0;
  virtual Stream<bool> loadExternalProfilesStream() = 0;
  virtual QCoro::Task<bool> getShowRawData() = 0;
  virtual QCoro::Task<void> setShowRawData(bool value) = 0;
  virtual Stream<bool> showRawDataStream() = 0;
  virtual QCoro::Task<bool> getStatsForNerds() = 0;
  virtual QCoro::Task<void> setStatsForNerds(bool value) = 0;
  virtual Stream<bool> statsForNerdsStream() = 0;
  virtual QCoro::Task<bool> getEnable9600Baud() = 0;
  virtual QCoro::Task<void> setEnable9600Baud(bool value) = 0;
  virtual QCoro::Task<bool> getAlwaysReadAfterWrite() = 0;
  virtual QCoro::Task<void> setAlwaysReadAfterWrite(bool value) = 0;

  // Once at start-up: logs the starting state and turns on the logging it asks for.
  virtual QCoro::Task<void> initialize() = 0;
};

class DebugSettingsServiceFactory {
public:
  static std::shared_ptr<DebugSettingsService> create(std::shared_ptr<SettingsRepository> repository,
                                                      std::shared_ptr<logging::LogToFilesUseCase> logToFiles,
                                                      std::shared_ptr<logging::LogToSystemConsoleUseCase> logToSystem,
                                                      std::shared_ptr<feature_flags::FeatureFlagRepository> flags,
                                                      logging::LoggerPtr logger = nullptr);
};

void addDebugSettingsService(ioc::ServiceCollection& services);

}  // namespace halvex::settings
