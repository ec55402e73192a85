#pragma once
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "application/database/database_service.h"
#include "application/sync_agent/sync_agent_terminator.h"
#include "halvex_logging/logger.h"
#include "infrastructure/data_access/database_generation_service.h"
#include "infrastructure/storage/local_settings.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_version_provider.h"

namespace halvex {

// Opens the program's local database at start-up, recovering from a file that cannot be read; a
// failure it cannot recover from propagates to start-up.
class DatabaseInitializationService {
public:
  virtual ~DatabaseInitializationService() = default;
  virtual QCoro::Task<void> initialize() = 0;
};

// What a recovery reports to the cloud log search.
struct DatabaseRuntimeErrorReport {
  std::string diagnostic;  // "AppVersion: …, DB access failed before: …; …"
  std::string error;       // the SQLite error as text
  std::string detail;      // the error and the connection worker's stack trace
  std::string message;
  std::string stackTrace;
};

class DatabaseInitializationServiceImpl final : public DatabaseInitializationService {
public:
  using ReportRuntimeError = std::function<QCoro::Task<void>(DatabaseRuntimeErrorReport)>;

  DatabaseInitializationServiceImpl(std::shared_ptr<data_access::AppDatabaseProvider> database,
                                    std::shared_ptr<storage::LocalSettings> localSettings,
                                    std::shared_ptr<platform_information::AppVersionProvider> versions,
                                    std::shared_ptr<SyncAgentTerminator> terminator, ReportRuntimeError report,
                                    logging::LoggerPtr logger = nullptr);

  QCoro::Task<void> initialize() override;

  static constexpr const char* kFailedBeforeSetting = "db_access_failed_before";
  static constexpr const char* kDebugStringSetting = "db_debug_string";

private:
  QCoro::Task<void> probe();
  QCoro::Task<void> recover(std::exception_ptr failure);

  std::shared_ptr<data_access::AppDatabaseProvider> database_;
  std::shared_ptr<storage::LocalSettings> localSettings_;
  std::shared_ptr<platform_information::AppVersionProvider> versions_;
  std::shared_ptr<SyncAgentTerminator> terminator_;
  ReportRuntimeError report_;
  logging::LoggerPtr logger_;
};

class DatabaseServiceImpl final : public DatabaseService {
public:
  explicit DatabaseServiceImpl(std::shared_ptr<data_access::AppDatabaseProvider> database)
      : database_(std::move(database)) {}
  void close() override { database_->close(); }

private:
  std::shared_ptr<data_access::AppDatabaseProvider> database_;
};

ioc::ServiceCollection& addDatabaseInitializationService(ioc::ServiceCollection& services);
ioc::ServiceCollection& addDatabaseService(ioc::ServiceCollection& services);
ioc::ServiceCollection& addAppDatabaseProvider(ioc::ServiceCollection& services);

}  // namespace halvex
