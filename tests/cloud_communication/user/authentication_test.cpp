/*
 * Takes sign-in, token renewal and sign-out through the real client code against a fake identity
 * provider and user API. A sign-in leaves three things behind: the tokens in protected storage, a
 * cached user record, and an event on the user stream. The tests check all of these after success
 * and after failure. They also count the token requests and the remote logouts, which are reported
 * when the cloud ends a session. Expiry is tested with a manual clock, which must be in place
 * before signing in so that token lifetimes are computed from it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "cloud_communication/cloud_fixture.h"
#include "shared/async/clock.h"
#include "shared/exceptions/thrown.h"

namespace halvex::cloud {
namespace {

using fake_cloud::Failure;
using test::runTask;

class AuthenticationTest : public test::CloudFixture {};

TEST_F(AuthenticationTest, SignInStoresBothTokensProtectedAndTheCloudUser) {
  std::vector<std::optional<HalvexCloudUserDto>> published;
  auto subscription = authentication()->userStream().listen([&](const auto& u) { published.push_back(u); });
  // The stream first delivers the current state. Waiting for it here keeps it apart from the event
  // of the sign-in, so that exactly two are expected at the end.
  ASSERT_TRUE(test::processEventsUntil([&] { return published.size() == 1; }));
  EXPECT_EQ(published[0], std::nullopt);  // nothing cached yet

  signIn();

  auto access = runTask(tokens()->getUserAccessToken());
  auto refresh = runTask(tokens()->getUserRefreshToken());
  ASSERT_TRUE(access && refresh);
  EXPECT_FALSE(access->isExpired());
  // The refresh token lasts 30 days; the minute allows for time spent between issuing and
  // checking.
  EXPECT_GT(refresh->expiresAt, clockNow() + std::chrono::hours(24 * 30) - std::chrono::minutes(1));
  // Reads the raw file. Neither the token values, nor the name of an entry, nor the email may be
  // readable in it.
  const std::string secrets = secretsFileBytes();
  EXPECT_FALSE(secrets.empty());
  for (const auto& text : {access->value, refresh->value, std::string("user-access-token"), user.email})
    EXPECT_EQ(secrets.find(text), std::string::npos) << text;

  auto cached = runTask(secureSettings()->tryGetString("halvex-cloud-user"));
  ASSERT_TRUE(cached);
  const auto record = HalvexCloudUserRepositoryDto::fromJson(*cached);
  EXPECT_EQ(record.user.email, user.email);
  EXPECT_EQ(record.user.roles,
            (std::vector{HalvexCloudUserRole::deviceSupport, HalvexCloudUserRole::meteringCommissioner}));
  // Roles are cached under their enum names, so renaming an enum value would change what an
  // existing cache means.
  EXPECT_EQ(nlohmann::json::parse(*cached)["user"]["roles"], nlohmann::json({"deviceSupport", "meteringCommissioner"}));
  // Sign-in also enters the user in the local database, keyed by the cloud's user ID.
  auto users = std::dynamic_pointer_cast<test::InMemoryUserDao>(ioc::serviceLocator()->get<database::UserDao>());
  EXPECT_EQ(users->users().at("user-1"), user.email);
  EXPECT_TRUE(runTask(authentication()->isAuthenticated()));
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[1]->id, "user-1");
  subscription.cancel();
}

// Each case breaks one step and expects the matching status, no tokens, no cached user and no
// session. A 403 from the user API counts as a remote logout because a token had already been
// granted; a wrong password or a 429 does not.
TEST_F(AuthenticationTest, FailedSignInsGiveTheirKindAndLeaveNothingBehind) {
  struct Case {
    std::string name;
    std::function<void(fake_cloud::FakeCloud&)> arrange;
    std::string password;
    LoginStatus status;
    std::string message;
    size_t remoteLogouts;
  };
  const std::vector<Case> cases = {
      {"wrong password", [](fake_cloud::FakeCloud&) {}, "wrong", LoginStatus::wrongCredentials, "Invalid credentials", 0},
      {"throttled", [](fake_cloud::FakeCloud& f) { f.fail("POST", "/oauth/token", Failure::withStatus(429)); }, "Secret123!",
       LoginStatus::tooManyRequests, "Too many requests", 0},
      {"cloud down", [](fake_cloud::FakeCloud& f) { f.fail("POST", "/oauth/token", Failure::withStatus(503)); }, "Secret123!",
       LoginStatus::cloudUnavailable, "Authentication failed", 0},
      // The user API refusing the fresh token is no wrong password.
      {"user API forbidden", [](fake_cloud::FakeCloud& f) { f.fail("GET", "/api/v3/user", Failure::withStatus(403)); }, "Secret123!",
       LoginStatus::unknownError, "Authentication failed", 1},
      {"user API throttled", [](fake_cloud::FakeCloud& f) { f.fail("GET", "/api/v3/user", Failure::withStatus(429)); }, "Secret123!",
       LoginStatus::tooManyRequests, "Too many requests", 0},
      {"dropped answer", [](fake_cloud::FakeCloud& f) { f.fail("POST", "/oauth/token", Failure::dropped()); }, "Secret123!",
       LoginStatus::unknownError, "Authentication failed", 0},
  };
  for (const auto& c : cases) {
    // A failure or logout left from the previous case would distort this one.
    cloud.clearFailures();
    remoteLogouts.clear();
    c.arrange(cloud);
    const auto result = runTask(authentication()->authenticate(user.email, c.password));
    ASSERT_TRUE(result.isError()) << c.name;
    EXPECT_EQ(loginStatusOf(result), c.status) << c.name;
    EXPECT_EQ(result.errorResponse()->exception().message(), c.message) << c.name;
    EXPECT_EQ(runTask(tokens()->getUserAccessToken()), std::nullopt) << c.name;
    EXPECT_EQ(runTask(tokens()->getUserRefreshToken()), std::nullopt) << c.name;
    EXPECT_EQ(runTask(secureSettings()->tryGetString("halvex-cloud-user")), std::nullopt) << c.name;
    EXPECT_FALSE(runTask(authentication()->isAuthenticated())) << c.name;
    // Remote logouts arrive through the event loop, so pending events have to run before they are
    // counted.
    test::drainEvents();
    EXPECT_EQ(remoteLogouts.size(), c.remoteLogouts) << c.name;
  }
  // The wrong password's cause is the identity provider's 403.
  const auto wrong = runTask(authentication()->authenticate(user.email, "wrong"));
  // The login error wraps the HTTP failure, so the status code has to be read from the root cause.
  const auto http = thrownAs<GeneralHttpException>(wrong.errorResponse()->exception().rootCause());
  ASSERT_TRUE(http);
  EXPECT_EQ(http->statusCode(), HalvexHttpStatusCode::forbidden);
}

TEST_F(AuthenticationTest, SignInWithoutNetworkIsNoInternetConnection) {
  // The temporary server gives an address that was valid a moment ago. Once it is destroyed
  // nothing listens there, and the connection itself fails. That is a different status from a
  // dropped answer, which is an unknown error.
  std::string closed;
  {
    fake_cloud::FakeCloud gone;
    closed = gone.baseUrl();
  }
  auto configuration = configurationFor(cloud);
  // Only the identity provider moves to the dead address; the override lasts until the end of the
  // test.
  configuration.identityProviderUrl = closed;
  env::ScopedCloudConfiguration offline(configuration);
  const auto result = runTask(authentication()->authenticate(user.email, user.password));
  EXPECT_EQ(loginStatusOf(result), LoginStatus::noInternetConnection);
}

TEST_F(AuthenticationTest, AnInactiveAccountIsSignedOutAgainAndNeverPublished) {
  // The `false` marks the account as inactive; the password is right, so the refusal comes from
  // the account's state.
  cloud.addUser({"user-2", "new@example.com", "Secret123!", "N", "U", "en_US", false, std::nullopt});
  std::vector<std::optional<HalvexCloudUserDto>> published;
  auto subscription = authentication()->userStream().listen([&](const auto& u) { published.push_back(u); });
  const auto result = runTask(authentication()->authenticate("new@example.com", "Secret123!"));
  EXPECT_EQ(loginStatusOf(result), LoginStatus::accountNotActivated);
  EXPECT_EQ(runTask(tokens()->getUserRefreshToken()), std::nullopt);
  // Lets a late event arrive, so that the loop below would notice a user published by mistake.
  test::drainEvents();
  for (const auto& u : published) EXPECT_EQ(u, std::nullopt);
  subscription.cancel();
}

TEST_F(AuthenticationTest, AnExpiredAccessTokenIsRefreshedExactlyOnce) {
  ManualClock clock(std::chrono::system_clock::now());
  // Declared after the clock and therefore destroyed before it, so the override never refers to a
  // dead clock.
  ScopedClockOverride useClock(clock);
  signIn();
  // Removes the password grant of the sign-in; the token requests counted below are refreshes
  // only.
  cloud.clearRequests();
  clock.advance(std::chrono::hours(25));  // past the access token's day, well within the refresh token's month

  EXPECT_EQ(runTask(authentication()->getUser())->email, user.email);
  EXPECT_EQ(runTask(authentication()->getUser())->email, user.email);
  const auto grants = cloud.requests("POST", "/oauth/token");
  // Two fetches but one refresh: the first stores the new token and the second reuses it. Both
  // still ask the user API, hence two requests there.
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0].formFields().at("grant_type"), "refresh_token");
  EXPECT_EQ(cloud.requests("GET", "/api/v3/user").size(), 2u);
  EXPECT_TRUE(remoteLogouts.empty());
}

TEST_F(AuthenticationTest, ARefreshRefusedAsInvalidGrantClearsTheTokensAndIsARemoteLogout) {
  ManualClock clock(std::chrono::system_clock::now());
  ScopedClockOverride useClock(clock);
  signIn();
  cloud.revokeAllTokens();
  clock.advance(std::chrono::hours(25));
  // Calls the user API directly, so the failed refresh surfaces as an exception.
  auto api = UserApiFactory::instance()->create();
  EXPECT_THROW(runTask(api->getUser()), GeneralHttpException);
  EXPECT_TRUE(cloud.requests("GET", "/api/v3/user").size() == 1u);  // only the sign-in's
  EXPECT_EQ(runTask(tokens()->getUserAccessToken()), std::nullopt);
  EXPECT_EQ(runTask(tokens()->getUserRefreshToken()), std::nullopt);
  EXPECT_FALSE(runTask(authentication()->isAuthenticated()));
  test::drainEvents();
  ASSERT_EQ(remoteLogouts.size(), 1u);
  // The logout names the token endpoint, since the refresh was refused and the user request was
  // never sent.
  EXPECT_EQ(remoteLogouts[0].uri, cloud.baseUrl() + "/oauth/token");
}

TEST_F(AuthenticationTest, ATokenTheCloudRefusesIsRefreshedOnceAndTheCallGoesThrough) {
  signIn();
  const auto before = runTask(tokens()->getUserAccessToken());
  cloud.clearRequests();
  cloud.expireAccessTokens();  // the cloud refuses the token the program still holds as valid
  const auto fetched = runTask(authentication()->getUser());
  ASSERT_TRUE(fetched);
  // The refused request and its repeat with the new token.
  EXPECT_EQ(cloud.requests("GET", "/api/v3/user").size(), 2u);
  const auto grants = cloud.requests("POST", "/oauth/token");
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0].formFields().at("grant_type"), "refresh_token");
  // The new token must be stored as well, or the next call would be refused again.
  EXPECT_NE(runTask(tokens()->getUserAccessToken())->value, before->value);
  test::drainEvents();
  EXPECT_TRUE(remoteLogouts.empty());
}

TEST_F(AuthenticationTest, A401FromTheUserApiAfterTheRefreshIsOneRemoteLogoutAndTheCacheServes) {
  signIn();
  // `always()` also refuses the repeat after the refresh. Two refusals still make one logout, and
  // its cause names the user API, not the token endpoint.
  cloud.fail("GET", "/api/v3/user", fake_cloud::Failure::withStatus(401).always());
  const auto fetched = runTask(authentication()->getUser());
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->roles->size(), 2u);  // from the cache, young enough to keep its roles
  test::drainEvents();
  ASSERT_EQ(remoteLogouts.size(), 1u);
  EXPECT_EQ(remoteLogouts[0], (RemoteLogoutCause{cloud.baseUrl() + "/api/v3/user", HalvexHttpStatusCode::unauthorized}));
}

TEST_F(AuthenticationTest, SignOutRevokesTheRefreshTokenAndClearsEverything) {
  signIn();
  // Read before signing out, because the token is gone from storage afterwards.
  const auto refresh = runTask(tokens()->getUserRefreshToken());
  runTask(authentication()->revokeAuthentication());
  const auto revocations = cloud.requests("POST", "/oauth/revoke");
  ASSERT_EQ(revocations.size(), 1u);
  // Revocation sends JSON, while the token requests are form-encoded.
  EXPECT_EQ(revocations[0].header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(revocations[0].json(), (nlohmann::json{{"client_id", cloud.credentials().desktopClientId},
                                                   {"client_secret", cloud.credentials().desktopClientSecret},
                                                   {"token", refresh->value}}));
  EXPECT_EQ(cloud.revokedRefreshTokens(), std::vector<std::string>{refresh->value});
  EXPECT_EQ(runTask(tokens()->getUserAccessToken()), std::nullopt);
  EXPECT_EQ(runTask(tokens()->getUserRefreshToken()), std::nullopt);
  EXPECT_EQ(runTask(secureSettings()->tryGetString("halvex-cloud-user")), std::nullopt);
  // With no token and no cached record left, nothing can supply a user.
  EXPECT_EQ(runTask(authentication()->getUser()), std::nullopt);
}

TEST_F(AuthenticationTest, SignOutWithAnExpiredRefreshTokenOrOfflineStillClearsEverything) {
  ManualClock clock(std::chrono::system_clock::now());
  ScopedClockOverride useClock(clock);
  signIn();
  // 31 days exceed the refresh token's 30, so there is nothing left to revoke and no request goes
  // out; the local data is cleared all the same.
  clock.advance(std::chrono::hours(24 * 31));
  cloud.clearRequests();
  runTask(authentication()->revokeAuthentication());
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_EQ(runTask(tokens()->getUserRefreshToken()), std::nullopt);

  // Returns to the present for a second session with fresh tokens.
  clock.set(std::chrono::system_clock::now());
  signIn();
  // The failed revocation is reported to the caller, but only after the local tokens and user
  // record are gone. A caller that catches it is signed out locally.
  cloud.fail("POST", "/oauth/revoke", Failure::withStatus(500));
  try {
    runTask(authentication()->revokeAuthentication());
    ADD_FAILURE() << "expected the revocation failure";
  } catch (const GeneralAuthenticationException& e) {
    EXPECT_EQ(e.message(), "Revoking authentication failed");
  }
  EXPECT_EQ(runTask(tokens()->getUserRefreshToken()), std::nullopt);
  EXPECT_EQ(runTask(secureSettings()->tryGetString("halvex-cloud-user")), std::nullopt);
}

TEST_F(AuthenticationTest, TheIdentityProviderGetsExactFormsWithEveryValuePercentEncoded) {
  // Both values hold characters with a meaning in forms, such as &, =, + and %. Unencoded, the &
  // would start a new field and the + would be read as a space.
  const std::string email = "a+b&c=d%e@example.com";
  const std::string password = "p&ss=w+rd %\xc3\xa4/?#";
  cloud.addUser({"user-3", email, password, "A", "B", "en_US", true, std::nullopt});
  ASSERT_TRUE(runTask(authentication()->authenticate(email, password)).isSuccess());
  const auto grant = cloud.requests("POST", "/oauth/token").at(0);
  const auto& c = cloud.credentials();
  EXPECT_EQ(grant.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  // Compared byte by byte, so field order matters too. A space becomes %20 and not +, a real plus
  // becomes %2B, and the two UTF-8 bytes of the non-ASCII letter become %C3%A4.
  EXPECT_EQ(grant.body,
            "grant_type=password&client_id=" + c.desktopClientId + "&client_secret=" + c.desktopClientSecret +
                "&audience=https%3A%2F%2Fapi.halvex.example%2F"
                "&scope=offline_access%20email%20openid%20profile%20public.read%20public.write%20mobilebroker"
                "&username=a%2Bb%26c%3Dd%25e%40example.com&password=p%26ss%3Dw%2Brd%20%25%C3%A4%2F%3F%23");
  // Decoding the form must give back the original text, which rules out double encoding.
  EXPECT_EQ(grant.formFields().at("username"), email);
  EXPECT_EQ(grant.formFields().at("password"), password);
}

// Nobody signs in here, so the group client obtains a token with the program's own credentials.
// The first two calls share one grant; 25 hours later it has expired and the third call fetches a
// second.
TEST_F(AuthenticationTest, WithoutASignedInUserOneMachineTokenServesUntilItExpires) {
  ManualClock clock(std::chrono::system_clock::now());
  ScopedClockOverride useClock(clock);
  auto groups = ClientApiFactory::instance()->groupClient();
  cloud.addGroupOfSize("g", 1, {"DEVICE_ADMIN"});
  runTask(groups->get("/api/v3/usergroups/g"));
  runTask(groups->get("/api/v3/usergroups/g"));
  auto grants = cloud.requests("POST", "/oauth/token");
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0].formFields().at("grant_type"), "client_credentials");
  EXPECT_EQ(grants[0].formFields().at("client_id"), cloud.credentials().m2mClientId);
  clock.advance(std::chrono::hours(25));
  runTask(groups->get("/api/v3/usergroups/g"));
  EXPECT_EQ(cloud.requests("POST", "/oauth/token").size(), 2u);
}

}  // namespace
}  // namespace halvex::cloud
