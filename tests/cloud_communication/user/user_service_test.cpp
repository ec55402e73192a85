/*
 * Checks what the signed-in user looks like to callers when the cloud fails, when several
 * listeners share the user stream and when the roles in the account are odd. The tests sign in
 * through the fixture's authentication against the simulated cloud, then read the user by getUser
 * or userStream. Time is replaced by a manual clock where the age of the cached roles matters.
 */
#include <gtest/gtest.h>

#include "cloud_communication/cloud_fixture.h"
#include "cloud_communication/user/service/user_service.h"
#include "shared/async/clock.h"

namespace halvex::cloud {
namespace {

using fake_cloud::Failure;
using test::runTask;

class UserServiceTest : public test::CloudFixture {};

TEST_F(UserServiceTest, OfflineTheCacheServesWithRolesForEightyFourHoursThenWithout) {
  // Whole microseconds, as the cache keeps its time stamp.
  ManualClock clock(std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()));
  // In place before the sign-in, so that the cached user is stamped with the manual time and the
  // ages below are exact.
  ScopedClockOverride useClock(clock);
  signIn();
  // Set after the sign-in, so each getUser below has to fall back on the cache.
  cloud.fail("GET", "/api/v3/user", Failure::withStatus(503).always());
  struct Case {
    std::chrono::microseconds age;
    bool roles;
  };
  const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(UserService::kRolesCacheAge);
  // The limit itself still counts as fresh; one microsecond more drops the roles but not the user.
  // The ages rise and are measured from the sign-in, so serving the cache must not renew its time
  // stamp: otherwise the last case would look about a second old and keep its roles.
  const Case cases[] = {{limit - std::chrono::seconds(1), true}, {limit, true}, {limit + std::chrono::microseconds(1), false}};
  const auto signedInAt = clock.now();
  for (const auto& c : cases) {
    clock.set(signedInAt + c.age);
    const auto user = runTask(authentication()->getUser());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->roles.has_value(), c.roles) << c.age.count();
  }
}

TEST_F(UserServiceTest, EachListenerGetsTheCachedUserOnceAndThenSignOut) {
  signIn();
  std::vector<std::optional<HalvexCloudUserDto>> first, second;
  auto a = authentication()->userStream().listen([&](const auto& u) { first.push_back(u); });
  ASSERT_TRUE(test::processEventsUntil([&] { return first.size() == 1; }));
  auto b = authentication()->userStream().listen([&](const auto& u) { second.push_back(u); });
  ASSERT_TRUE(test::processEventsUntil([&] { return second.size() == 1; }));
  // Gives a repeated user time to arrive at the first listener before the count is checked.
  test::drainEvents();
  EXPECT_EQ(first.size(), 1u);  // the second listener's cached user is not seen twice in a row
  EXPECT_EQ(first[0]->email, user.email);
  runTask(authentication()->revokeAuthentication());
  test::drainEvents();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1], std::nullopt);
  a.cancel();
  b.cancel();
}

TEST_F(UserServiceTest, UnknownRolesAreSkippedAndMissingRolesStayMissing) {
  // Of the three entries one admin is left: NEW_ROLE gets no placeholder, and the lower-case
  // spelling adds no second entry.
  cloud.addUser({"user-4", "roles@example.com", "Secret123!", "R", "S", "en_US", true,
                 std::vector<std::string>{"ADMIN", "NEW_ROLE", "admin"}});
  cloud.addUser({"user-5", "none@example.com", "Secret123!", "R", "S", "en_US", true, std::nullopt});
  ASSERT_TRUE(runTask(authentication()->authenticate("roles@example.com", "Secret123!")).isSuccess());
  EXPECT_EQ(runTask(authentication()->getUser())->roles, std::vector{HalvexCloudUserRole::admin});
  ASSERT_TRUE(runTask(authentication()->authenticate("none@example.com", "Secret123!")).isSuccess());
  // An account without roles gives nullopt, which callers can tell from an empty list.
  EXPECT_EQ(runTask(authentication()->getUser())->roles, std::nullopt);
}

}  // namespace
}  // namespace halvex::cloud
