/*
 * Defines the cached user record and the repository interface through which other services fetch,
 * store, read and clear the user. The interface keeps its callers apart from the HTTP and storage
 * classes, which only the default implementation holds. A user normally passes from
 * getUserFromCloud into a record and on to storeUser, after which getUserFromCache can return it.
 */
#pragma once
#include <chrono>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/halvex_cloud_user.h"
#include "application/database/user_dao.h"
#include "application/services/storage/secure_local_settings.h"
#include "cloud_communication/user/api/user_api.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// The cached user with the time it was fetched ("halvex-cloud-user" in the protected settings).
struct HalvexCloudUserRepositoryDto {
  std::chrono::system_clock::time_point timestamp;  // UTC
  HalvexCloudUserDto user;

  std::string toJson() const;
  static HalvexCloudUserRepositoryDto fromJson(const std::string& text);
  // Works on a copy, so the record keeps its roles. The result has nullopt for roles, not an empty
  // list.
  HalvexCloudUserDto userWithMissingRoles() const {
    HalvexCloudUserDto copy = user;
    copy.roles.reset();
    return copy;
  }
};

class HalvexCloudUserRepository {
public:
  virtual ~HalvexCloudUserRepository() = default;
  virtual QCoro::Task<HalvexCloudUserDto> getUserFromCloud() = 0;
  virtual QCoro::Task<void> storeUser(HalvexCloudUserRepositoryDto record) = 0;
  // Gives nullopt when no user is stored.
  virtual QCoro::Task<std::optional<HalvexCloudUserRepositoryDto>> getUserFromCache() = 0;
  virtual QCoro::Task<void> clearUser() = 0;
};

class DefaultHalvexCloudUserRepository final : public HalvexCloudUserRepository {
public:
  // The three shared pointers are used unchecked and must be set; only the logger may be null, and
  // a default one is then fetched.
  DefaultHalvexCloudUserRepository(std::shared_ptr<storage::SecureLocalSettings> settings,
                                   std::shared_ptr<UserApiFactory> apis, std::shared_ptr<database::UserDao> users,
                                   logging::LoggerPtr logger = nullptr);
  QCoro::Task<HalvexCloudUserDto> getUserFromCloud() override;
  QCoro::Task<void> storeUser(HalvexCloudUserRepositoryDto record) override;
  QCoro::Task<std::optional<HalvexCloudUserRepositoryDto>> getUserFromCache() override;
  QCoro::Task<void> clearUser() override;

  // Storing, reading and clearing must use the same key, or a stored user would not be found or
  // removed.
  static constexpr const char* kCacheKey = "halvex-cloud-user";

private:
  std::shared_ptr<storage::SecureLocalSettings> settings_;
  std::shared_ptr<UserApiFactory> apis_;
  std::shared_ptr<database::UserDao> users_;
  logging::LoggerPtr logger_;
};

ioc::ServiceCollection& addHalvexCloudUserRepository(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
