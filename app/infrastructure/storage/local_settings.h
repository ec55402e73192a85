#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <QCoro/QCoroTask>

#include "infrastructure/storage/json_file_map_storage.h"
#include "infrastructure/storage/storage_exception.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::storage {

// A stored value read as another type than it was stored with.
class SettingTypeException : public StorageException {
  using StorageException::StorageException;
};

// The clear-text key-value settings ("local_storage.dat") that every area uses.
class LocalSettings {
public:
  virtual ~LocalSettings() = default;
  virtual QCoro::Task<std::optional<bool>> tryGetBool(std::string key) = 0;
  virtual QCoro::Task<std::optional<std::string>> tryGetString(std::string key) = 0;
  virtual QCoro::Task<std::optional<std::int64_t>> tryGetInt(std::string key) = 0;
  virtual QCoro::Task<bool> getBool(std::string key, bool defaultValue) = 0;
  // Stores any JSON value (texts and booleans are stored through it).
  virtual QCoro::Task<void> setString(std::string key, nlohmann::json value) = 0;
  virtual QCoro::Task<void> setInt(std::string key, std::int64_t value) = 0;
};

// Reads the file once and keeps it cached; every change merges into the file's current content
// under its lock, so keys written meanwhile by the other process survive.
class LocalSettingsImpl final : public LocalSettings {
public:
  explicit LocalSettingsImpl(std::shared_ptr<JsonFileMapStorage> storage) : storage_(std::move(storage)) {}

  QCoro::Task<std::optional<bool>> tryGetBool(std::string key) override;
  QCoro::Task<std::optional<std::string>> tryGetString(std::string key) override;
  QCoro::Task<std::optional<std::int64_t>> tryGetInt(std::string key) override;
  QCoro::Task<bool> getBool(std::string key, bool defaultValue) override;
  QCoro::Task<void> setString(std::string key, nlohmann::json value) override;
  QCoro::Task<void> setInt(std::string key, std::int64_t value) override;

private:
  QCoro::Task<const nlohmann::json*> lookup(const std::string& key);
  QCoro::Task<void> store(std::string key, nlohmann::json value);

  std::shared_ptr<JsonFileMapStorage> storage_;
  bool loaded_ = false;
  JsonMap cache_ = JsonMap::object();
};

class LocalSettingsFactory {
public:
  static QCoro::Task<std::shared_ptr<LocalSettings>> create(std::shared_ptr<StoragePathProvider> paths);
};

// Registers LocalSettings as an asynchronous singleton: fetch it with getAsync.
void addLocalSettingsAsync(ioc::ServiceCollection& services);

// The value of a stored entry as the asked type, or SettingTypeException naming the key.
bool settingAsBool(const std::string& key, const nlohmann::json& value);
std::string settingAsString(const std::string& key, const nlohmann::json& value);
std::int64_t settingAsInt(const std::string& key, const nlohmann::json& value);

}  // namespace halvex::storage
