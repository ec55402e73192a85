/*
 * Keeps strings under keys in one JSON map file that is stored protected. SecureLocalSettingsImpl
 * holds no values itself: its methods load or update the map through the shared
 * JsonFileMapStorage, and the factory joins that storage with a path provider and a
 * ByteProtection.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/services/storage/secure_local_settings.h"
#include "infrastructure/storage/json_file_map_storage.h"

namespace halvex::hostlink {
class DataProtection;
}
namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::storage {

class SecureLocalSettingsImpl final : public SecureLocalSettings {
public:
  explicit SecureLocalSettingsImpl(std::shared_ptr<JsonFileMapStorage> storage) : storage_(std::move(storage)) {}

  QCoro::Task<std::optional<std::string>> tryGetString(std::string key) override;
  QCoro::Task<void> setString(std::string key, std::string value) override;
  QCoro::Task<void> deleteKey(std::string key) override;
  // The test and the insertion run inside one storage update, and the result is read from the
  // updated map. With "a" already stored, putting "b" returns "a", so callers must go on with the
  // returned value.
  QCoro::Task<std::string> putIfAbsent(std::string key, std::string value) override;

private:
  std::shared_ptr<JsonFileMapStorage> storage_;
};

class SecureLocalSettingsFactory {
public:
  // The file protected for the current user through the platform's data protection.
  static std::shared_ptr<SecureLocalSettings> create(std::shared_ptr<StoragePathProvider> paths);
  static std::shared_ptr<SecureLocalSettings> create(std::shared_ptr<StoragePathProvider> paths,
                                                     ByteProtection protection);
};

// The protection of the secrets file by a DataProtection.
ByteProtection byteProtectionOf(std::shared_ptr<hostlink::DataProtection> dataProtection);

void addSecureLocalSettings(ioc::ServiceCollection& services);

}  // namespace halvex::storage
