#include "infrastructure/storage/secure_local_settings.h"

#include "hostlink/data_protection.h"
#include "hostlink/win32_exception.h"
#include "platform/win32_errors.h"
#include "infrastructure/storage/local_settings.h"
#include "shared/ioc/service_provider.h"

namespace halvex::storage {

QCoro::Task<std::optional<std::string>> SecureLocalSettingsImpl::tryGetString(std::string key) {
  auto map = co_await storage_->load();
  auto it = map.find(key);
  if (it == map.end()) co_return std::nullopt;
  co_return settingAsString(key, *it);
}

// Changes work on the file's content under its lock, so two changes never drop each other's key.
QCoro::Task<void> SecureLocalSettingsImpl::setString(std::string key, std::string value) {
  co_await storage_->update([&key, &value](JsonMap& map) { map[key] = value; });
}

QCoro::Task<void> SecureLocalSettingsImpl::deleteKey(std::string key) {
  co_await storage_->update([&key](JsonMap& map) { map.erase(key); });
}

QCoro::Task<std::string> SecureLocalSettingsImpl::putIfAbsent(std::string key, std::string value) {
  auto map = co_await storage_->update([&key, &value](JsonMap& current) {
    if (!current.contains(key)) current[key] = value;
  });
  co_return settingAsString(key, map[key]);
}

std::shared_ptr<SecureLocalSettings> SecureLocalSettingsFactory::create(std::shared_ptr<StoragePathProvider> paths,
                                                                        ByteProtection protection) {
  return std::make_shared<SecureLocalSettingsImpl>(JsonFileMapStorage::encrypted(std::move(paths), std::move(protection)));
}

namespace {

// Only "invalid data" says the content is damaged or foreign; an unusable key file (access denied),
// a missing plug-in or short memory pass and must not cost the user the secrets.
bool isDamagedProtectedData(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const hostlink::Win32Exception& e) {
    return e.errorCode() == platform::kErrorInvalidData;
  } catch (...) {
    return false;
  }
}

}  // namespace

ByteProtection byteProtectionOf(std::shared_ptr<hostlink::DataProtection> dataProtection) {
  return {[dataProtection](const Bytes& plain) { return dataProtection->encryptBuffer(plain); },
          [dataProtection](const Bytes& stored) { return dataProtection->decryptBuffer(stored); },
          isDamagedProtectedData};
}

std::shared_ptr<SecureLocalSettings> SecureLocalSettingsFactory::create(std::shared_ptr<StoragePathProvider> paths) {
  return create(std::move(paths), byteProtectionOf(hostlink::DataProtection::create()));
}

void addSecureLocalSettings(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<SecureLocalSettings>(
      [](ioc::ServiceProvider& locator) { return SecureLocalSettingsFactory::create(locator.get<StoragePathProvider>()); });
}

}  // namespace halvex::storage
