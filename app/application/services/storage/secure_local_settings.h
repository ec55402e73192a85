#pragma once
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

namespace halvex::storage {

// The protected key-value settings ("secure_local_storage.dat"): tokens, the database key.
// Every operation reads the file; every change rewrites it under its lock.
class SecureLocalSettings {
public:
  virtual ~SecureLocalSettings() = default;
  virtual QCoro::Task<std::optional<std::string>> tryGetString(std::string key) = 0;
  virtual QCoro::Task<void> setString(std::string key, std::string value) = 0;
  virtual QCoro::Task<void> deleteKey(std::string key) = 0;
  // Stores value under key unless the key holds a value already; answers the value the key holds
  // afterwards. One step under the file's lock, so two processes agree on one value.
  virtual QCoro::Task<std::string> putIfAbsent(std::string key, std::string value) = 0;
};

}  // namespace halvex::storage
