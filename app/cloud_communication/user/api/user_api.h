#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/halvex_cloud_user.h"
#include "cloud_communication/base/http/default_http_client.h"

namespace halvex::cloud {

// The cloud's answer for the signed-in user; every key but "roles" (absent or null) required.
struct UserDto {
  std::string id;
  std::string firstName;
  std::string lastName;
  bool accountActivated = false;
  std::string locale;
  std::string email;
  std::optional<std::vector<std::string>> roles;

  static UserDto fromJson(const std::string& text);
  bool operator==(const UserDto&) const = default;
};

// Role texts the program does not know are skipped (logged), so a new cloud role never ends
// the fetch.
HalvexCloudUserDto userFromDto(const UserDto& dto);

class UserApi {
public:
  explicit UserApi(std::shared_ptr<HalvexHttpClient> client) : client_(std::move(client)) {}
  // GET "/api/v3/user"
  QCoro::Task<UserDto> getUser();

private:
  std::shared_ptr<HalvexHttpClient> client_;
};

// Builds the user API: the user's token, remote logout on 401 and 403.
class UserApiFactory {
public:
  static std::shared_ptr<UserApiFactory> instance();
  virtual ~UserApiFactory() = default;
  virtual std::shared_ptr<UserApi> create();
};

}  // namespace halvex::cloud
