/*
 * Serves the signed-in user from the cloud, from the repository's cache and as a broadcast to
 * listeners through users_. Cloud fetches go through loadFromCloud, which stores the record before
 * returning the user, so that a later getUser can fall back on it when HTTP fails. Listeners hear
 * from publishCachedUser, loadUserFromCloud and clearUser, while getUser changes nothing for them.
 * The clears_ counter ties sign-out to a fetch in flight, so that an answer arriving after the
 * sign-out is dropped instead of stored.
 */
#include "cloud_communication/user/service/user_service.h"

#include "application/cloud_communication/authentication_service.h"
#include "application/cloud_communication/halvex_http_exception.h"
#include "shared/async/clock.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {

UserService::UserService(std::shared_ptr<HalvexCloudUserRepository> repository, logging::LoggerPtr logger)
    : repository_(std::move(repository)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<UserService>()) {}

Stream<std::optional<HalvexCloudUserDto>> UserService::userStream() {
  using Value = std::optional<HalvexCloudUserDto>;
  auto source = users_.stream();
  // The lambda runs on each listen, not here, so the service must still exist whenever the
  // returned stream is listened to.
  UserService* self = this;
  return Stream<Value>([source, self](StreamObserver<Value> observer) {
    // The outer optional stays empty until something is delivered, which lets a first "no user"
    // through: nullopt, nullopt, user reaches the observer as nullopt, user.
    auto last = std::make_shared<std::optional<Value>>();
    auto subscription = source.listen(
        [observer, last](const Value& value) {
          if (*last && **last == value) return;
          *last = value;
          observer.onData(value);
        },
        observer.onError, observer.onDone);
    // Every new listener makes the cached user current for all of them.
    fireAndForget(self->publishCachedUser());
    return subscription;
  });
}

QCoro::Task<void> UserService::publishCachedUser() {
  std::optional<HalvexCloudUserDto> user;
  try {
    std::optional<HalvexCloudUserRepositoryDto> cached = co_await repository_->getUserFromCache();
    if (cached) user = cached->user;
  } catch (const std::exception& e) {
    logger_->error("Error while fetching user from cache, assuming user is unauthenticated: {Error}.", {e.what()});
    co_return;
  }
  users_.add(user);
}

QCoro::Task<HalvexCloudUserDto> UserService::loadFromCloud() {
  logger_->debug("Fetching user from the cloud");
  // Taken before the suspension: a clearUser during the await makes the counts differ, say 2
  // before and 3 after.
  const auto clearsBefore = clears_;
  HalvexCloudUserDto user = co_await repository_->getUserFromCloud();
  // A sign-out while the answer was on its way: the user must not come back into the cache.
  if (clears_ != clearsBefore) throw StateError("The user signed out while being fetched from the cloud.");
  HalvexCloudUserRepositoryDto record{clockNow(), user};
  co_await repository_->storeUser(std::move(record));
  logger_->debug("Fetched user from the cloud");
  co_return user;
}

QCoro::Task<HalvexCloudUserDto> UserService::loadFromCache() {
  logger_->debug("Fetching user from local storage");
  std::optional<HalvexCloudUserRepositoryDto> cached = co_await repository_->getUserFromCache();
  if (!cached) {
    logger_->debug("No user found in local storage. User is not authenticated.");
    throw StateError("No user found in local storage.");
  }
  // A record aged exactly 302400 seconds still keeps its roles; an older one gives the user
  // without them.
  if (clockNow() - cached->timestamp <= kRolesCacheAge) co_return HalvexCloudUserDto(cached->user);
  logger_->debug("Roles cache expired. Returning user with missing roles.");
  co_return cached->userWithMissingRoles();
}

QCoro::Task<HalvexCloudUserDto> UserService::getUser() {
  // A catch handler cannot contain co_await, so the cache is read after it, when this is still
  // empty. Other exceptions, such as the StateError of a sign-out during the fetch, go straight to
  // the caller.
  std::optional<HalvexCloudUserDto> fromCloud;
  try {
    fromCloud = co_await loadFromCloud();
  } catch (const HalvexHttpException& e) {
    logger_->debug("Failed to fetch user data from cloud with {Message}", {e.message().value_or("")});
  }
  if (fromCloud) co_return HalvexCloudUserDto(*fromCloud);
  HalvexCloudUserDto cached = co_await loadFromCache();
  co_return cached;
}

QCoro::Task<void> UserService::loadUserFromCloud() {
  HalvexCloudUserDto user = co_await loadFromCloud();
  if (!user.accountActivated) throw AccountNotActivatedException::instance();
  users_.add(user);
}

QCoro::Task<void> UserService::clearUser() {
  // Counted before the first suspension, so a waiting fetch notices the sign-out even while the
  // repository is still clearing.
  ++clears_;
  users_.add(std::nullopt);
  co_await repository_->clearUser();
}

}  // namespace halvex::cloud
