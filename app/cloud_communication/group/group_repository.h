/*
 * Looks up cloud groups and their members by group id in two layers: an API over an HTTP client
 * that yields plain DTOs, and a repository that overrides the application's interface and yields
 * its group types. Both layers return failures as a CloudError inside the Result. For a single
 * group the success value is itself optional, so a caller has to test for an error and for an
 * absent group separately.
 */
#pragma once
#include <memory>

#include "application/cloud_communication/cloud_services.h"
#include "cloud_communication/api_factory/client_api_factory.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

struct GroupDto {
  std::string id;
  // Starts at zero, so a count that was not filled in reads the same as a group without members.
  long members = 0;
};

struct GroupMemberDto {
  std::string id;
  std::string email;
  std::string firstName;
  std::string lastName;
  std::vector<std::string> roles;
};

class GroupApi {
public:
  explicit GroupApi(std::shared_ptr<HalvexHttpClient> client) : client_(std::move(client)) {}
  QCoro::Task<Result<std::optional<GroupDto>, CloudError>> getGroupById(std::string groupId);
  QCoro::Task<Result<std::vector<GroupMemberDto>, CloudError>> getMembersOfGroup(std::string groupId);
  static constexpr int kPageSize = 2000;

private:
  std::shared_ptr<HalvexHttpClient> client_;
};

class HalvexCloudGroupRepositoryImpl final : public HalvexCloudGroupRepository {
public:
  explicit HalvexCloudGroupRepositoryImpl(std::shared_ptr<ClientApiFactory> clients) : clients_(std::move(clients)) {}
  QCoro::Task<Result<std::optional<HalvexCloudGroup>, CloudError>> getGroupById(std::string groupId) override;
  QCoro::Task<Result<std::vector<HalvexCloudGroupMember>, CloudError>> getMembersOfGroup(std::string groupId) override;

private:
  std::shared_ptr<ClientApiFactory> clients_;
};

ioc::ServiceCollection& addHalvexCloudGroupRepository(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
