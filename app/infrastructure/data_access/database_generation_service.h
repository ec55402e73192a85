#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <QCoro/QCoroTask>

#include "infrastructure/data_access/app_database.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "shared/storage/storage_path_provider.h"

namespace halvex::data_access {

inline constexpr const char* kDatabaseFileName = "db.sqlite";
inline constexpr const char* kDatabaseKeySetting = "db_key";
// How many set-aside damaged files (each with its key) a recovery keeps, newest first.
inline constexpr size_t kSetAsideDatabasesKept = 3;

// 32 random bytes in URL-safe Base64 with padding (44 characters).
std::string generateDatabaseKey();

// Knows the database file and its key; makes lazily opened connections to it.
class DatabaseGenerationService {
public:
  DatabaseGenerationService(std::shared_ptr<storage::StoragePathProvider> paths,
                            std::shared_ptr<storage::SecureLocalSettings> secureSettings)
      : paths_(std::move(paths)), secureSettings_(std::move(secureSettings)) {}

  // Nothing opens until the first statement: then the key is read (made and stored when there
  // is none) and the file is opened on the connection worker.
  std::unique_ptr<DatabaseConnection> createDatabase();
  // Deletes the file and the key.
  QCoro::Task<void> deleteDatabase();
  // Renames the file to "db.sqlite.damaged-<UTC time>" and keeps its key under "db_key.damaged-<UTC
  // time>", so that a file that cannot be read stays for a later look; the next opening makes a new
  // file and key. Of the files set aside so, the newest three stay with their keys; older ones and
  // their keys are deleted. Returns the set-aside file's path.
  QCoro::Task<std::filesystem::path> setAsideDatabase();
  QCoro::Task<std::filesystem::path> databaseFile();

private:
  std::shared_ptr<storage::StoragePathProvider> paths_;
  std::shared_ptr<storage::SecureLocalSettings> secureSettings_;
};

// The process-wide database instance: made on first use, forgotten by a deletion so that the
// next use makes a new one on a new file.
class AppDatabaseProvider {
public:
  explicit AppDatabaseProvider(std::shared_ptr<DatabaseGenerationService> generation)
      : generation_(std::move(generation)) {}

  std::shared_ptr<AppDatabase> instance();
  // Closes the current instance's connection (statements already issued still run).
  void close();
  // Forgets the instance, then deletes the file and the key.
  QCoro::Task<void> deleteDatabase();
  // Forgets the instance, then sets the file and its key aside.
  QCoro::Task<std::filesystem::path> setAsideDatabase();

  // Tests shorten the waits between tries of every instance made from now on.
  void setFirstRetryDelay(std::chrono::milliseconds delay) { firstRetryDelay_ = delay; }

private:
  std::shared_ptr<DatabaseGenerationService> generation_;
  std::mutex mutex_;
  std::shared_ptr<AppDatabase> instance_;
  std::chrono::milliseconds firstRetryDelay_{500};
};

}  // namespace halvex::data_access
