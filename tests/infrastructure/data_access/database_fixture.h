/*
 * Gives database tests a working storage stack: settings, secrets and an encrypted database, all
 * under a temporary home. A test opens the database through initializer() and reads or writes it
 * with sql(). To act out a new start over the same files, it closes the database, puts a fresh
 * makeProvider() into the member and initializes again.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "infrastructure/data_access/database_generation_service.h"
#include "infrastructure/database/database_initialization_service.h"
#include "infrastructure/storage/local_settings.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/platform_information/app_version_provider.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "support/temp_home.h"

namespace halvex::test {

// The tests meet these values again as "1.0.0-7" in the stored diagnostic text.
class FixedVersions final : public platform_information::AppVersionProvider {
public:
  QCoro::Task<std::string> version() override { co_return "1.0.0"; }
  QCoro::Task<std::string> buildNumber() override { co_return "7"; }
  QCoro::Task<std::string> packageName() override { co_return "ovrella"; }
};

// A real encrypted database file in a temporary home, with the real settings files beside it.
class DatabaseFixture : public ::testing::Test {
public:
  DatabaseFixture() {
    paths = std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella");
    // The secrets file's own protection is tested elsewhere; here it only has to keep the key.
    secrets = storage::SecureLocalSettingsFactory::create(paths, {[](const storage::Bytes& b) { return b; },
                                                                  [](const storage::Bytes& b) { return b; }});
    localSettings = runTask(storage::LocalSettingsFactory::create(paths));
    database = makeProvider();
  }
  // Closes whichever provider the member holds at the end, so a test that replaces it closes the
  // old one itself. Some tests have closed it already, so a second close has to be harmless.
  ~DatabaseFixture() override { database->close(); }

  std::shared_ptr<data_access::AppDatabaseProvider> makeProvider() {
    auto provider = std::make_shared<data_access::AppDatabaseProvider>(
        std::make_shared<data_access::DatabaseGenerationService>(paths, secrets));
    // Keeps the pause between tries short, so that tests which force retries do not wait long.
    provider->setFirstRetryDelay(std::chrono::milliseconds(5));
    return provider;
  }

  // Takes the provider that the member holds at the time of the call, so replace the member first
  // and then ask for an initializer.
  std::shared_ptr<DatabaseInitializationServiceImpl> initializer(
      DatabaseInitializationServiceImpl::ReportRuntimeError report = nullptr) {
    return std::make_shared<DatabaseInitializationServiceImpl>(database, localSettings, std::make_shared<FixedVersions>(),
                                                               nullptr, std::move(report), logger);
  }

  std::filesystem::path databaseFile() { return runTask(paths->getDatabaseDirectory()) / "db.sqlite"; }

  template <typename R>
  R sql(std::function<R(data_access::SqlDatabase&)> work) {
    return runTask(database->instance()->run<R>(std::move(work)));
  }

  // Declared first, so it is built before the paths are made and removed after the other members
  // are gone.
  TempHome home;
  std::shared_ptr<storage::StoragePathProvider> paths;
  std::shared_ptr<storage::SecureLocalSettings> secrets;
  std::shared_ptr<storage::LocalSettings> localSettings;
  std::shared_ptr<data_access::AppDatabaseProvider> database;
  std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>("DatabaseInitializationService");
};

}  // namespace halvex::test
