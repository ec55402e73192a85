#pragma once
#include <memory>

#include "application/device_data/device_data_job_service.h"
#include "cloud_communication/user/repository/halvex_cloud_user_repository.h"

namespace halvex::cloud {

// The outboxes' view of the cached user: id and e-mail, none when nobody is signed in.
class CachedCloudUser final : public device_data::CloudUserCache {
public:
  explicit CachedCloudUser(std::shared_ptr<HalvexCloudUserRepository> users) : users_(std::move(users)) {}
  QCoro::Task<std::optional<device_data::CloudUserIdentity>> cachedUser() override {
    auto task = users_->getUserFromCache();
    const auto cached = co_await std::move(task);
    if (!cached) co_return std::nullopt;
    co_return device_data::CloudUserIdentity{cached->user.id, cached->user.email};
  }

private:
  std::shared_ptr<HalvexCloudUserRepository> users_;
};

// The cached user and the cloud upload policy the outboxes share.
ioc::ServiceCollection& addOutboxCloudServices(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
