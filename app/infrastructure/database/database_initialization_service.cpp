/*
 * Checks at start-up that the database can be read, and replaces it when it cannot. initialize()
 * runs a probe; a damaged or unreadable file leads to recover(), which logs, reports and records
 * the failure, sets the file aside and probes again. Other errors go to the caller with the file
 * left in place. The registrations at the end share one database provider, so closing it here acts
 * on the provider the DatabaseService was given.
 */
#include "infrastructure/database/database_initialization_service.h"

#include "application/log_search/log_search_events_service.h"
#include "infrastructure/data_access/sql_database.h"
#include "shared/async/uncaught.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

constexpr const char* kRecoveryMessage = "Failed to access the database. Deleting the database and trying again.";
// Counted in bytes; it bounds text that would otherwise grow with each recovery, because the
// previous diagnostic is appended to the new one.
constexpr size_t kDiagnosticLimit = 512;

// Text of only blanks gives "". For " ab " first is 1 and last is 2, so 2 characters are taken.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A lost or changed key, or a damaged file.
bool isUnreadableDatabase(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const data_access::SqliteException& e) {
    return e.isNotADatabase() || e.isCorrupt();
  } catch (...) {
    // Anything else, such as a locked file, is not proof of damage and must not cost the user the
    // data.
    return false;
  }
}

}  // namespace

DatabaseInitializationServiceImpl::DatabaseInitializationServiceImpl(
    std::shared_ptr<data_access::AppDatabaseProvider> database, std::shared_ptr<storage::LocalSettings> localSettings,
    std::shared_ptr<platform_information::AppVersionProvider> versions, std::shared_ptr<SyncAgentTerminator> terminator,
    ReportRuntimeError report, logging::LoggerPtr logger)
    : database_(std::move(database)),
      localSettings_(std::move(localSettings)),
      versions_(std::move(versions)),
      terminator_(std::move(terminator)),
      report_(std::move(report)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("DatabaseInitializationService")) {}

QCoro::Task<void> DatabaseInitializationServiceImpl::probe() {
  auto database = database_->instance();
  auto task = database->withRetry<void>(
      [](data_access::SqlDatabase& db) {
        db.query("SELECT 1");
        // A damaged page shows only when it is read: read them all once at start-up.
        const auto rows = db.query("PRAGMA quick_check");
        // The engine names the column after the check; the one column holds the verdict.
        const auto* first = rows.empty() || rows.front().columns().empty() ? nullptr : &rows.front().columns().front().second;
        // No rows, no columns or a value that is not text all become "no answer". That differs
        // from "ok" and so counts as a failed check.
        const auto* text = first ? std::get_if<std::string>(first) : nullptr;
        const std::string verdict = text ? *text : "no answer";
        // 11 is SQLite's code for a corrupt database. Throwing it makes a bad verdict look like an
        // error from the engine, so isUnreadableDatabase() can sort both the same way.
        if (verdict != "ok") throw data_access::SqliteException(11, 11, "Integrity check failed: " + verdict);
      },
      5);
  co_await std::move(task);
}

QCoro::Task<void> DatabaseInitializationServiceImpl::initialize() {
  // The exception is carried out of the handler because C++ does not allow co_await inside a catch
  // block, and recover() must be awaited.
  std::exception_ptr failure;
  try {
    co_await probe();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!isUnreadableDatabase(failure)) std::rethrow_exception(failure);
  co_await recover(failure);
}

// The order matters: the old flags are read before they are overwritten, and the new ones are
// stored before the file is touched, so the record survives even if the recreation fails.
QCoro::Task<void> DatabaseInitializationServiceImpl::recover(std::exception_ptr failure) {
  const std::string errorText = describeException(failure);
  logger_->error(kRecoveryMessage, {}, logging::CatchContext{failure, ""});

  // Named locals around every co_await: GCC 12 destroys temporaries of an awaited expression twice.
  const std::string failedBeforeKey = kFailedBeforeSetting;
  const std::string debugStringKey = kDebugStringSetting;
  const auto storedFailedBefore = co_await localSettings_->tryGetBool(failedBeforeKey);
  // Set to true by an earlier recovery; unset means this is the first one.
  const bool failedBefore = storedFailedBefore.value_or(false);
  const auto storedPrevious = co_await localSettings_->tryGetString(debugStringKey);
  const std::string previous = storedPrevious.value_or("");
  const std::string version = co_await versions_->version();
  const std::string build = co_await versions_->buildNumber();
  // With version 1.2 and build 34 the first failure gives "AppVersion: 1.2-34, DB access failed
  // before: false;" after trimming. The next one says true and carries this text behind it.
  std::string diagnostic = trimmed("AppVersion: " + version + "-" + build +
                                   ", DB access failed before: " + (failedBefore ? "true" : "false") + "; " + previous);
  // The newest entry stands in front, so cutting the end drops the oldest history.
  if (diagnostic.size() > kDiagnosticLimit) diagnostic.resize(kDiagnosticLimit);
  // No portable stack trace crosses from the connection worker; the detail says so.
  const std::string detail = "SQLiteException:\n" + errorText + "\n---\nStack trace of the database connection worker:\nnull";

  // Reporting is optional and may fail, for example without a connection; that is only logged,
  // because the recovery must go on.
  if (report_) {
    try {
      DatabaseRuntimeErrorReport report{diagnostic, errorText, detail, kRecoveryMessage, ""};
      auto reporting = report_(std::move(report));
      co_await std::move(reporting);
    } catch (...) {
      logger_->warning("The database error could not be reported: {Error}", {describeException(std::current_exception())});
    }
  }
  const nlohmann::json failedNow = true;
  const nlohmann::json diagnosticValue = diagnostic;
  // Stored as a JSON true, which the next recovery reads back with tryGetBool.
  co_await localSettings_->setString(failedBeforeKey, failedNow);
  co_await localSettings_->setString(debugStringKey, diagnosticValue);

  std::exception_ptr recreateFailure;
  try {
    // The sync agent is stopped and our connection closed before the file is set aside, so that
    // neither is still using it at that moment.
    if (terminator_) co_await terminator_->terminate();
    database_->close();
    const auto aside = co_await database_->setAsideDatabase();
    logger_->warning("The unreadable database file was kept as {File}.", {aside.filename().string()});
    // Checks the replacement like the original. A second failure is logged and thrown instead of
    // starting another recovery, so there is no endless loop.
    co_await probe();
  } catch (...) {
    recreateFailure = std::current_exception();
  }
  if (recreateFailure) {
    logger_->error("Failed to recreate database.", {}, logging::CatchContext{recreateFailure, ""});
    std::rethrow_exception(recreateFailure);
  }
}

// Registered as a singleton because the probe, the close during recovery and the DatabaseService
// have to work on the same provider.
ioc::ServiceCollection& addAppDatabaseProvider(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<data_access::AppDatabaseProvider>([](ioc::ServiceProvider& locator) {
    return std::make_shared<data_access::AppDatabaseProvider>(std::make_shared<data_access::DatabaseGenerationService>(
        locator.get<storage::StoragePathProvider>(), locator.get<storage::SecureLocalSettings>()));
  });
}

ioc::ServiceCollection& addDatabaseService(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<DatabaseService>([](ioc::ServiceProvider& locator) {
    return std::make_shared<DatabaseServiceImpl>(locator.get<data_access::AppDatabaseProvider>());
  });
}

namespace {

// The agent is stopped by whatever the locator holds when a recovery needs it.
class LocatorSyncAgentTerminator final : public SyncAgentTerminator {
public:
  // The lookup waits until a recovery really happens, so building the initialization service does
  // not require the agent to be registered yet.
  QCoro::Task<void> terminate() override {
    auto terminator = ioc::serviceLocator()->get<SyncAgentTerminator>();
    auto task = terminator->terminate();
    co_await std::move(task);
  }
};

QCoro::Task<void> reportToLogSearch(DatabaseRuntimeErrorReport report) {
  auto events = ioc::serviceLocator()->get<cloud::LogSearchEventsService>();
  // The five strings are passed by position, so their order must match the parameters of
  // submitDbRuntimeError(). They can be moved because the report was taken by value.
  auto task = events->submitDbRuntimeError(std::move(report.diagnostic), std::move(report.error), std::move(report.detail),
                                           std::move(report.message), std::move(report.stackTrace));
  co_await std::move(task);
}

}  // namespace

ioc::ServiceCollection& addDatabaseInitializationService(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependenciesAsync<DatabaseInitializationService>(
      [](ioc::ServiceProvider& locator) -> QCoro::Task<std::shared_ptr<DatabaseInitializationService>> {
        auto database = locator.get<data_access::AppDatabaseProvider>();
        auto versions = locator.get<platform_information::AppVersionProvider>();
        auto localSettings = co_await locator.getAsync<storage::LocalSettings>();
        co_return std::make_shared<DatabaseInitializationServiceImpl>(
            database, localSettings, versions, std::make_shared<LocatorSyncAgentTerminator>(), reportToLogSearch);
      });
}

}  // namespace halvex
