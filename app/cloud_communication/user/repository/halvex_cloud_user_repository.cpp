/*
 * Fetches the user from the cloud and keeps a copy in the protected settings. Fetching does not
 * store anything: the caller adds a time stamp and passes the record to storeUser. That method
 * also writes id and e-mail to the user database, whereas getUserFromCache and clearUser work on
 * the settings alone.
 */
#include "cloud_communication/user/repository/halvex_cloud_user_repository.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "shared/extensions/date_time_extension.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

// The time is written as ISO 8601 text in UTC, the form that fromJson reads back.
std::string HalvexCloudUserRepositoryDto::toJson() const {
  return nlohmann::json{{"timestamp", toIso8601Utc(timestamp)}, {"user", user.toJson()}}.dump();
}

// Throws on malformed JSON, a missing key or an unreadable time; no partly filled record is
// returned.
HalvexCloudUserRepositoryDto HalvexCloudUserRepositoryDto::fromJson(const std::string& text) {
  const auto json = nlohmann::json::parse(text);
  auto timestamp = parseIso8601(json.at("timestamp").get<std::string>());
  if (!timestamp) throw std::runtime_error("Cached user without a readable time stamp");
  return {*timestamp, HalvexCloudUserDto::fromJson(json.at("user"))};
}

DefaultHalvexCloudUserRepository::DefaultHalvexCloudUserRepository(std::shared_ptr<storage::SecureLocalSettings> settings,
                                                                   std::shared_ptr<UserApiFactory> apis,
                                                                   std::shared_ptr<database::UserDao> users,
                                                                   logging::LoggerPtr logger)
    : settings_(std::move(settings)),
      apis_(std::move(apis)),
      users_(std::move(users)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<DefaultHalvexCloudUserRepository>()) {}

QCoro::Task<HalvexCloudUserDto> DefaultHalvexCloudUserRepository::getUserFromCloud() {
  auto api = apis_->create();
  UserDto dto = co_await api->getUser();
  co_return userFromDto(dto);
}

// The settings are written first. If that throws, the database is not touched.
QCoro::Task<void> DefaultHalvexCloudUserRepository::storeUser(HalvexCloudUserRepositoryDto record) {
  logger_->debug("Storing user");
  std::string key = kCacheKey;
  std::string text = record.toJson();
  co_await settings_->setString(std::move(key), std::move(text));
  std::string id = record.user.id;
  std::string email = record.user.email;
  co_await users_->storeUser(std::move(id), std::move(email));
}

// Nullopt means that nothing is stored. Stored text that cannot be parsed throws instead, so
// callers have to expect both.
QCoro::Task<std::optional<HalvexCloudUserRepositoryDto>> DefaultHalvexCloudUserRepository::getUserFromCache() {
  std::optional<std::string> stored = co_await settings_->tryGetString(kCacheKey);
  if (!stored) co_return std::nullopt;
  std::optional<HalvexCloudUserRepositoryDto> record = HalvexCloudUserRepositoryDto::fromJson(*stored);
  co_return record;
}

// Removes the cached record only; the id and e-mail written to the user database by storeUser
// remain there.
QCoro::Task<void> DefaultHalvexCloudUserRepository::clearUser() {
  logger_->debug("Clearing user");
  co_await settings_->deleteKey(kCacheKey);
}

ioc::ServiceCollection& addHalvexCloudUserRepository(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<HalvexCloudUserRepository>([](ioc::ServiceProvider& provider) {
    return std::make_shared<DefaultHalvexCloudUserRepository>(provider.get<storage::SecureLocalSettings>(),
                                                              UserApiFactory::instance(), provider.get<database::UserDao>());
  });
}

}  // namespace halvex::cloud
