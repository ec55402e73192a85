/*
 * Serves typed settings from an in-memory copy of the clear-text file. Reads go through lookup,
 * which loads the file on first use, then through a settingAs function that refuses a value of
 * another type. Changes go through store, which updates the file under its lock and takes the
 * result as the new copy. What another process writes after the load is therefore seen here only
 * after a store.
 */
#include "infrastructure/storage/local_settings.h"

#include "shared/ioc/service_provider.h"

namespace halvex::storage {
namespace {
// A stored 5 read as text gives "Value of size is a number, not a string" for the key size.
[[noreturn]] void mismatch(const std::string& key, const nlohmann::json& value, const char* wanted) {
  throw SettingTypeException("Value of " + key + " is a " + value.type_name() + ", not a " + wanted);
}
}  // namespace

bool settingAsBool(const std::string& key, const nlohmann::json& value) {
  if (!value.is_boolean()) mismatch(key, value, "boolean");
  return value.get<bool>();
}

std::string settingAsString(const std::string& key, const nlohmann::json& value) {
  if (!value.is_string()) mismatch(key, value, "string");
  return value.get<std::string>();
}

std::int64_t settingAsInt(const std::string& key, const nlohmann::json& value) {
  // A stored 5.0 is refused too, since the parser keeps it as a floating-point number.
  if (!value.is_number_integer()) mismatch(key, value, "integer");
  return value.get<std::int64_t>();
}

// Null means the key is absent. The pointer leads into cache_, so it must be used before the cache
// changes; the callers copy the value at once.
QCoro::Task<const nlohmann::json*> LocalSettingsImpl::lookup(const std::string& key) {
  if (!loaded_) {
    cache_ = co_await storage_->load();  // a failing load leaves the flag false: the next call retries
    loaded_ = true;
  }
  auto it = cache_.find(key);
  co_return it == cache_.end() ? nullptr : &*it;
}

QCoro::Task<std::optional<bool>> LocalSettingsImpl::tryGetBool(std::string key) {
  auto* value = co_await lookup(key);
  if (!value) co_return std::nullopt;
  co_return settingAsBool(key, *value);
}

QCoro::Task<std::optional<std::string>> LocalSettingsImpl::tryGetString(std::string key) {
  auto* value = co_await lookup(key);
  if (!value) co_return std::nullopt;
  co_return settingAsString(key, *value);
}

QCoro::Task<std::optional<std::int64_t>> LocalSettingsImpl::tryGetInt(std::string key) {
  auto* value = co_await lookup(key);
  if (!value) co_return std::nullopt;
  co_return settingAsInt(key, *value);
}

QCoro::Task<bool> LocalSettingsImpl::getBool(std::string key, bool defaultValue) {
  // The default covers only a missing key; a value of another type still raises
  // SettingTypeException.
  auto stored = co_await tryGetBool(std::move(key));
  co_return stored.value_or(defaultValue);
}

QCoro::Task<void> LocalSettingsImpl::store(std::string key, nlohmann::json value) {
  // Loads first: with loaded_ still false, the next read would overwrite the entry made below. A
  // failing load ends the change before anything is written.
  co_await lookup(key);
  cache_[key] = value;  // kept for this process even when the write fails
  // Taking over the whole returned map also brings in keys that the other process wrote.
  cache_ = co_await storage_->update([&key, &value](JsonMap& map) { map[key] = value; });
}

QCoro::Task<void> LocalSettingsImpl::setString(std::string key, nlohmann::json value) {
  co_await store(std::move(key), std::move(value));
}

QCoro::Task<void> LocalSettingsImpl::setInt(std::string key, std::int64_t value) {
  co_await store(std::move(key), nlohmann::json(value));
}

QCoro::Task<std::shared_ptr<LocalSettings>> LocalSettingsFactory::create(std::shared_ptr<StoragePathProvider> paths) {
  // Touches no file yet; the first read or change does, and a load failure surfaces there.
  co_return std::make_shared<LocalSettingsImpl>(JsonFileMapStorage::clearText(std::move(paths)));
}

void addLocalSettingsAsync(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependenciesAsync<LocalSettings>(
      [](ioc::ServiceProvider& locator) { return LocalSettingsFactory::create(locator.get<StoragePathProvider>()); });
}

}  // namespace halvex::storage
