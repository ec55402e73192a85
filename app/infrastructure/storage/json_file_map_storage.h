#pragma once
#include <filesystem>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>
#include <QCoro/QCoroTask>

#include "halvex_logging/logger.h"
#include "infrastructure/storage/locked_file.h"
#include "shared/storage/storage_path_provider.h"

namespace halvex::storage {

// The content of a settings file: one JSON object from key to value.
using JsonMap = nlohmann::json;

// Protection of the secrets file for the current user; a failure of either function counts as a
// data-protection failure. isDamagedData tells an unprotect failure caused by the content (the
// file is then deleted as corrupted) from a passing one such as an unusable key (the file stays);
// without it every failure counts as damage.
struct ByteProtection {
  std::function<Bytes(const Bytes&)> protect;
  std::function<Bytes(const Bytes&)> unprotect;
  std::function<bool(const std::exception_ptr&)> isDamagedData{};
};

// Reads and writes one settings file as a whole. Two variants: clear text ("local_storage.dat" in
// the settings folder) and protected ("secure_local_storage.dat" in the secrets folder).
class JsonFileMapStorage {
public:
  static std::shared_ptr<JsonFileMapStorage> clearText(std::shared_ptr<StoragePathProvider> paths,
                                                       logging::LoggerPtr logger = nullptr);
  static std::shared_ptr<JsonFileMapStorage> encrypted(std::shared_ptr<StoragePathProvider> paths,
                                                       ByteProtection protection,
                                                       logging::LoggerPtr logger = nullptr);
  virtual ~JsonFileMapStorage() = default;

  // The whole map; never partial. A file that cannot be read reads as empty and stays; a corrupted
  // one is deleted and ReadStorageException raised; a protected one whose key cannot be used now
  // raises ReadStorageException and stays. An empty file reads as empty with a warning.
  QCoro::Task<JsonMap> load();
  // Replaces the whole file with the map (WriteStorageException on failure).
  QCoro::Task<void> save(JsonMap map);
  // Applies change to the file's current content under one exclusive lock and writes the result,
  // so keys that another process wrote meanwhile are kept. Content that cannot be decoded is
  // replaced. Returns the map as written.
  QCoro::Task<JsonMap> update(std::function<void(JsonMap&)> change);

  QCoro::Task<std::filesystem::path> filePath();

protected:
  JsonFileMapStorage(std::shared_ptr<StoragePathProvider> paths, logging::LoggerPtr logger);
  virtual QCoro::Task<std::filesystem::path> folder() = 0;
  virtual const char* fileName() const = 0;
  virtual Bytes toStored(const Bytes& plain) const { return plain; }
  virtual Bytes fromStored(const Bytes& stored) const { return stored; }
  virtual const char* loadFailureMessage() const = 0;
  virtual const char* unusableKeyMessage() const { return loadFailureMessage(); }
  virtual const char* saveFailureMessage() const = 0;
  // The text logged for a format error and the root cause raised with it (inside a catch).
  virtual std::string describeFormatError(const nlohmann::json::exception& error) const;
  virtual std::exception_ptr formatErrorCause(const nlohmann::json::exception& error) const;
  virtual bool isDamaged(const std::exception_ptr& failure) const;

  std::shared_ptr<StoragePathProvider> paths_;

private:
  JsonMap decode(const Bytes& stored) const;
  Bytes encode(const JsonMap& map) const;
  void deleteFile(const std::filesystem::path& path, const Bytes& readContent) const;
  // Runs a write, turning file-system and protection failures into WriteStorageException.
  void reportingSaveFailures(const std::function<void()>& write) const;

  logging::LoggerPtr logger_;
};

}  // namespace halvex::storage
