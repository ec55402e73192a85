/*
 * Fetches the signed-in user from the cloud and turns the answer into the application's user type.
 * UserApi::getUser reads the body into a UserDto, and userFromDto then maps its role texts to
 * known roles. UserApiFactory supplies the API object with a client meant for user calls.
 */
#include "cloud_communication/user/api/user_api.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "cloud_communication/api_factory/client_api_factory.h"
#include "cloud_communication/api_factory/per_worker_instance.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {
namespace {
template <typename T>
T requiredField(const nlohmann::json& json, const char* key) {
  // Presence is tested first because operator[] on a const nlohmann::json object does not check
  // for a missing key.
  if (!json.is_object() || !json.contains(key)) throw std::runtime_error(std::string("UserDto: missing ") + key);
  return json[key].get<T>();  // a value of another type throws
}
}  // namespace

UserDto UserDto::fromJson(const std::string& text) {
  const auto json = nlohmann::json::parse(text);
  UserDto dto{requiredField<std::string>(json, "id"),          requiredField<std::string>(json, "firstName"),
              requiredField<std::string>(json, "lastName"),    requiredField<bool>(json, "accountActivated"),
              requiredField<std::string>(json, "locale"),      requiredField<std::string>(json, "email"),
              std::nullopt};
  // The required fields above have already thrown if the text is not a JSON object.
  if (json.contains("roles") && !json["roles"].is_null()) dto.roles = json["roles"].get<std::vector<std::string>>();
  return dto;
}

HalvexCloudUserDto userFromDto(const UserDto& dto) {
  HalvexCloudUserDto user{dto.id, dto.firstName, dto.lastName, dto.accountActivated, dto.locale, dto.email, std::nullopt};
  // Absent roles stay nullopt. A list holding only unknown roles becomes an empty list, which is a
  // different value.
  if (dto.roles) {
    std::vector<HalvexCloudUserRole> roles;
    for (const auto& text : *dto.roles) {
      if (auto role = roleFromCloudText(text)) roles.push_back(*role);
      else logging::LoggerFactoryInstance::getLoggerByName("HalvexCloudUserMapper")->debug("Skipping unknown role {Role}", {text});
    }
    user.roles = std::move(roles);
  }
  return user;
}

// Errors of the request and of the parsing both reach the caller through the task.
QCoro::Task<UserDto> UserApi::getUser() {
  std::string path = "/api/v3/user";
  HalvexHttpResponse response = co_await client_->get(std::move(path));
  UserDto dto = UserDto::fromJson(response.body);
  co_return dto;
}

std::shared_ptr<UserApiFactory> UserApiFactory::instance() {
  // The factory is shared per worker, while create() builds a new UserApi at each call.
  return perWorkerInstance<UserApiFactory>([] { return std::make_shared<UserApiFactory>(); });
}

std::shared_ptr<UserApi> UserApiFactory::create() {
  return std::make_shared<UserApi>(ClientApiFactory::instance()->userClient());
}

}  // namespace halvex::cloud
