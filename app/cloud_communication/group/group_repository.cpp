/*
 * Reads user groups and their members from the cloud in two layers: GroupApi sends the requests
 * and parses the answers into DTOs, and the repository reduces those to the application's types.
 * HTTP exceptions turn into a CloudError in the lower layer, and the upper one only passes it on.
 * JSON errors from a malformed answer are caught in neither and reach the caller.
 */
#include "cloud_communication/group/group_repository.h"

#include <nlohmann/json.hpp>

namespace halvex::cloud {
namespace {
// Unlike the other repositories: only 503 has its own kind; 401 and 403 are general failures here.
CloudError groupErrorOf(const HalvexHttpException& e) {
  if (e.statusCode() == HalvexHttpStatusCode::serviceUnavailable)
    return CloudError::of(CloudUnavailableException(e.statusCode()));
  return CloudError::of(GeneralHalvexCloudException(e.statusCode()));
}
}  // namespace

// A 404 counts as success with an empty optional, so callers can tell an unknown group from a
// failed request.
QCoro::Task<Result<std::optional<GroupDto>, CloudError>> GroupApi::getGroupById(std::string groupId) {
  using R = Result<std::optional<GroupDto>, CloudError>;
  std::string path = "/api/v3/usergroups/" + encodeUriComponent(groupId);
  std::optional<HalvexHttpResponse> response;
  try {
    response = co_await client_->get(std::move(path));
  } catch (const HalvexHttpException& e) {
    if (e.statusCode() == HalvexHttpStatusCode::notFound) co_return R::success(std::nullopt);
    co_return R::error(groupErrorOf(e));
  }
  const auto json = nlohmann::json::parse(response->body);
  const auto& members = json.at("members");
  // A count such as 12.0 is accepted and any fraction is cut off below; a string or null throws.
  if (!members.is_number()) throw nlohmann::json::type_error::create(302, "members must be a number", &json);
  co_return R::success(GroupDto{json.at("id").get<std::string>(), static_cast<long>(members.get<double>())});
}

// Collects all pages before returning; if one request fails, the members read so far are dropped
// and only the error comes back.
QCoro::Task<Result<std::vector<GroupMemberDto>, CloudError>> GroupApi::getMembersOfGroup(std::string groupId) {
  using R = Result<std::vector<GroupMemberDto>, CloudError>;
  std::vector<GroupMemberDto> all;
  for (long page = 0;; ++page) {
    std::string path = "/api/v3/usergroups/" + encodeUriComponent(groupId) + "/members?limit=" +
                       std::to_string(kPageSize) + "&offset=" + std::to_string(page * kPageSize);
    std::optional<HalvexHttpResponse> response;
    try {
      response = co_await client_->get(std::move(path));
    } catch (const HalvexHttpException& e) {
      co_return R::error(groupErrorOf(e));
    }
    const auto json = nlohmann::json::parse(response->body);
    const auto& data = json.at("data");
    for (const auto& m : data) {
      all.push_back({m.at("id").get<std::string>(), m.at("email").get<std::string>(),
                     m.at("firstName").get<std::string>(), m.at("lastName").get<std::string>(),
                     m.at("roles").get<std::vector<std::string>>()});
    }
    // A page shorter than the limit is the last. If the page size were 100, 250 members would end
    // at offset 200 with 50 entries, while exactly 200 would take a third request that returns an
    // empty list.
    if (data.size() < static_cast<size_t>(kPageSize)) break;
  }
  co_return R::success(std::move(all));
}

QCoro::Task<Result<std::optional<HalvexCloudGroup>, CloudError>> HalvexCloudGroupRepositoryImpl::getGroupById(
    std::string groupId) {
  using R = Result<std::optional<HalvexCloudGroup>, CloudError>;
  GroupApi api(clients_->groupClient());
  Result<std::optional<GroupDto>, CloudError> result = co_await api.getGroupById(std::move(groupId));
  if (result.isError()) co_return R::error(*result.errorResponse());
  const auto& dto = *result.successResponse();
  // dto is still an optional here: empty stands for the 404. For a group that exists only the id
  // goes on, not the member count.
  if (!dto) co_return R::success(std::nullopt);
  co_return R::success(HalvexCloudGroup{dto->id});
}

QCoro::Task<Result<std::vector<HalvexCloudGroupMember>, CloudError>> HalvexCloudGroupRepositoryImpl::getMembersOfGroup(
    std::string groupId) {
  using R = Result<std::vector<HalvexCloudGroupMember>, CloudError>;
  GroupApi api(clients_->groupClient());
  Result<std::vector<GroupMemberDto>, CloudError> result = co_await api.getMembersOfGroup(std::move(groupId));
  if (result.isError()) co_return R::error(*result.errorResponse());
  std::vector<HalvexCloudGroupMember> members;
  // Only the email and the roles are kept; each role text is mapped by groupRoleFromApiValue, in
  // the order received and with repeats kept.
  for (const auto& dto : *result.successResponse()) {
    HalvexCloudGroupMember member{dto.email, {}};
    for (const auto& role : dto.roles) member.roles.push_back(groupRoleFromApiValue(role));
    members.push_back(std::move(member));
  }
  co_return R::success(std::move(members));
}

ioc::ServiceCollection& addHalvexCloudGroupRepository(ioc::ServiceCollection& services) {
  return services.addSingletonFactory<HalvexCloudGroupRepository>(
      [] { return std::make_shared<HalvexCloudGroupRepositoryImpl>(ClientApiFactory::instance()); });
}

}  // namespace halvex::cloud
