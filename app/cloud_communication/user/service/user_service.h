#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/halvex_cloud_user.h"
#include "cloud_communication/user/repository/halvex_cloud_user_repository.h"
#include "halvex_logging/logger.h"
#include "shared/async/stream.h"

namespace halvex::cloud {

// The signed-in user: from the cloud, cached for offline use (roles for 84 hours), and streamed.
class UserService {
public:
  explicit UserService(std::shared_ptr<HalvexCloudUserRepository> repository, logging::LoggerPtr logger = nullptr);

  // Each listener first gets the cached user (or none), then sign-ins and sign-outs; never the
  // same value twice in a row.
  Stream<std::optional<HalvexCloudUserDto>> userStream();
  // The cloud's user, else (on an HTTP failure) the cached one; StateError without a cache.
  QCoro::Task<HalvexCloudUserDto> getUser();
  // Fetches and caches; AccountNotActivatedException for an inactive account, else publishes.
  QCoro::Task<void> loadUserFromCloud();
  QCoro::Task<void> clearUser();

  static constexpr std::chrono::seconds kRolesCacheAge{302400};

private:
  QCoro::Task<HalvexCloudUserDto> loadFromCloud();
  QCoro::Task<HalvexCloudUserDto> loadFromCache();
  QCoro::Task<void> publishCachedUser();

  std::shared_ptr<HalvexCloudUserRepository> repository_;
  logging::LoggerPtr logger_;
  BroadcastSubject<std::optional<HalvexCloudUserDto>> users_;
  std::uint64_t clears_ = 0;  // sign-outs so far
};

}  // namespace halvex::cloud
