#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "infrastructure/storage/json_file_map_storage.h"

namespace halvex::hostlink {
class DataProtection;
}
namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::storage {

// The protected key-value settings ("secure_local_storage.dat"): tokens, the database key.
// Every operation reads the file; every change rewrites it under its lock.
class SecureLocalSettings {
public:
  virtual ~SecureLocalSettings() = default;
  virtual QCoro::Task<std::optional<std::string>> tryGetString(std::string key) = 0;
  virtual QCoro::Task<void> setString(std::string key, std::string value) = 0;
  virtual QCoro::Task<void> deleteKey(std::string key) = 0;
};

class SecureLocalSettingsImpl final : public SecureLocalSettings {
public:
  explicit SecureLocalSettingsImpl(std::shared_ptr<JsonFileMapStorage> storage) : storage_(std::move(storage)) {}

  QCoro::Task<std::optional<std::string>> tryGetString(std::string key) override;
  QCoro::Task<void> setString(std::string key, std::string value) override;
  QCoro::Task<void> deleteKey(std::string key) override;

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
