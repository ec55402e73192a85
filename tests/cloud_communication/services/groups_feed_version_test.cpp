/*
 * Checks how group, feed and app version answers from the fake cloud become typed results, and
 * which bad answers become an error result, an exception or a harmless default. Group and feed
 * tests take their objects from the service locator or the client factory and inspect the recorded
 * requests. The version tests first cover the word matching alone, then the whole checker with
 * replaceable connectivity and version sources. Two tests need no cloud and use plain `TEST`.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud_communication/cloud_fixture.h"
#include "cloud_communication/feed/feed_api.h"
#include "cloud_communication/group/group_repository.h"
#include "cloud_communication/version_checker/version_checker_service.h"
#include "shared/exceptions/state_error.h"

namespace halvex::cloud {
namespace {

using fake_cloud::Failure;
using fake_cloud::Reply;
using test::runTask;

class GroupsTest : public test::CloudFixture {
protected:
  std::shared_ptr<HalvexCloudGroupRepository> groups() { return ioc::serviceLocator()->get<HalvexCloudGroupRepository>(); }
};

// A full page leads to one more request, because only a short page shows the end. With 2000
// members the second request, at offset 2000, finds nothing; with 1999 the first page is already
// short; 4500 gives pages of 2000, 2000 and 500.
TEST_F(GroupsTest, MembersArePagedByTwoThousand) {
  struct Case {
    int members;
    std::vector<std::string> offsets;
  };
  const Case cases[] = {{0, {"0"}}, {1999, {"0"}}, {2000, {"0", "2000"}}, {4500, {"0", "2000", "4000"}}};
  for (const auto& c : cases) {
    // The group keeps the ID "g" in every round and takes the new size. Clearing the requests
    // leaves only this round's offsets to compare.
    cloud.addGroupOfSize("g", c.members, {"DEVICE_ADMIN", "CLOUD_DEVICE_VIEWER"});
    cloud.clearRequests();
    const auto members = runTask(groups()->getMembersOfGroup("g"));
    ASSERT_TRUE(members.isSuccess()) << c.members;
    EXPECT_EQ(members.successResponse()->size(), static_cast<size_t>(c.members));
    std::vector<std::string> offsets;
    for (const auto& r : cloud.requests("GET", "/api/v3/usergroups/g/members")) {
      EXPECT_EQ(r.queryParameter("limit"), "2000");
      // A missing offset is recorded as empty text and so fails the comparison instead of
      // throwing.
      offsets.push_back(r.queryParameter("offset").value_or(""));
    }
    EXPECT_EQ(offsets, c.offsets) << c.members;
  }
  // "g" still has the 4500 members of the last case, so index 4499 is the last member. It comes
  // from the third page, which shows that the pages are joined in order.
  const auto members = runTask(groups()->getMembersOfGroup("g"));
  EXPECT_EQ(members.successResponse()->at(4499),
            (HalvexCloudGroupMember{"member4499@example.com",
                                    {HalvexCloudGroupRole::deviceAdmin, HalvexCloudGroupRole::cloudDeviceViewer}}));
}

TEST_F(GroupsTest, AMissingGroupIsNoneAndFailuresHaveTheirKinds) {
  cloud.addGroupOfSize("g", 1, {"DEVICE_GUEST"});
  // The result wraps an optional: the outer layer tells success from failure, the inner one tells
  // found from missing. That is why an unknown group is still a success.
  EXPECT_EQ(runTask(groups()->getGroupById("g")).successResponse()->value(), (HalvexCloudGroup{"g"}));
  const auto missing = runTask(groups()->getGroupById("nope"));
  ASSERT_TRUE(missing.isSuccess());
  EXPECT_EQ(*missing.successResponse(), std::nullopt);
  cloud.fail("GET", "/api/v3/usergroups/g", Failure::withStatus(503));
  EXPECT_TRUE(runTask(groups()->getGroupById("g")).errorResponse()->is<CloudUnavailableException>());
  // Refused again after the token was renewed.
  cloud.fail("GET", "/api/v3/usergroups/g/members", Failure::withStatus(401).always());
  // `always()` makes the repeated call fail as well; a single 401 could be cured by a new token.
  EXPECT_TRUE(runTask(groups()->getMembersOfGroup("g")).errorResponse()->is<GeneralHalvexCloudException>());
  // Role words are case-sensitive. An unknown one leaves the task as an exception and not as an
  // error result, so callers can't find it through `isError()`.
  cloud.addGroupOfSize("lower", 1, {"device_admin"});
  EXPECT_THROW(runTask(groups()->getMembersOfGroup("lower")), ArgumentError);
}

TEST(FeedTimestampTest, TheUsFormWithItsNarrowNoBreakSpace) {
  // The bytes e2 80 af are the narrow no-break space in UTF-8. The escape ends before PM because P
  // is no hex digit; with AM the A would be read as part of it, and the literal would have to be
  // split.
  const std::string text = "Jan 5, 2024, 3:04:05\xe2\x80\xafPM";
  const auto parsed = parseFeedTimestamp(text);
  ASSERT_TRUE(parsed);
  const std::time_t t = std::chrono::system_clock::to_time_t(*parsed);
  // The text names no time zone and is read as local time. Converting back with `localtime_r`
  // keeps the test independent of the machine's zone. `tm_year` counts from 1900 and `tm_mon` from
  // 0, hence the corrections, and 3 PM becomes hour 15.
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(std::make_tuple(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec),
            std::make_tuple(2024, 1, 5, 15, 4, 5));
  // Formatting writes the narrow space again, so the round trip gives identical bytes.
  EXPECT_EQ(formatFeedTimestamp(*parsed), text);
  // An ordinary space before AM is accepted too, and so is 12 as an hour.
  EXPECT_EQ(parseFeedTimestamp("Dec 31, 2023, 12:00:00 AM").has_value(), true);
  // In turn: an ISO form, an unknown month, an hour beyond the 12-hour clock, and no text.
  for (const char* bad : {"2024-01-05T15:04:05Z", "Foo 5, 2024, 3:04:05 PM", "Jan 5, 2024, 13:04:05 PM", ""})
    EXPECT_FALSE(parseFeedTimestamp(bad)) << bad;
}

class FeedTest : public test::CloudFixture {
protected:
  FeedApi feed() { return FeedApi(ClientApiFactory::instance()->feedClient()); }
};

TEST_F(FeedTest, EventsFailuresAndAnEmptyFeedAreToldApart) {
  signIn();
  auto api = feed();
  const auto empty = runTask(api.getFeeds());
  ASSERT_TRUE(empty.isSuccess()) << empty.toString();
  EXPECT_TRUE(empty.successResponse()->empty());
  const auto request = cloud.requests("GET", "/feed/v1/feed").at(0);
  // The whole target is compared, so parameter order and the unescaped commas are part of the
  // expectation.
  EXPECT_EQ(request.target,
            "/feed/v1/feed?maxEvents=999&topics=INITIATED_DEVICE_TRANSFER,ACCEPTED_DEVICE_TRANSFER,REJECTED_DEVICE_TRANSFER");
  EXPECT_EQ(request.header("Accept"), "application/json");

  const nlohmann::json id = {{"idStr", "e1"}, {"identifier", "E-1"}};
  // The record has no oldOwner, and newOwner has no dbSynced; both must arrive as empty optionals,
  // while the dbSynced of the device is kept.
  cloud.setFeed(nlohmann::json::array({{{"eventId", id},
                                        {"deviceId", {{"idStr", "d1"}, {"identifier", "D-1"}, {"dbSynced", true}}},
                                        {"newOwner", {{"idStr", "u1"}, {"identifier", "U-1"}}},
                                        {"timestamp", "Jan 5, 2024, 3:04:05\xe2\x80\xafPM"},
                                        {"feedEventType", "INITIATED_DEVICE_TRANSFER"},
                                        {"data", {{"data", "{}"}}}}}));
  const auto events = runTask(api.getFeeds());
  ASSERT_TRUE(events.isSuccess());
  ASSERT_EQ(events.successResponse()->size(), 1u);
  // Refers into `events`, which therefore has to outlive it.
  const Feed& event = events.successResponse()->at(0);
  EXPECT_EQ(event.oldOwner, std::nullopt);  // a first claim
  EXPECT_EQ(event.newOwner, (HalvexIdentifier{"u1", "U-1", std::nullopt}));
  EXPECT_EQ(event.deviceId.dbSynced, true);
  EXPECT_EQ(event.feedEventType, "INITIATED_DEVICE_TRANSFER");

  cloud.fail("GET", "/feed/v1/feed", Failure::withStatus(500));
  EXPECT_TRUE(runTask(api.getFeeds()).isError());
  // A body that is no JSON gives an error result even with status 200. Valid JSON with a number in
  // place of the ID object, as in the next answer, throws instead.
  cloud.on("GET", "/feed/v1/feed", [](const auto&, const auto&) { return Reply::text("<html>", 200); });
  EXPECT_TRUE(runTask(api.getFeeds()).isError());
  cloud.on("GET", "/feed/v1/feed", [](const auto&, const auto&) { return Reply::json({{{"eventId", 5}}}); });
  EXPECT_ANY_THROW(runTask(api.getFeeds()));  // a record of the wrong shape is a fault, not an empty feed
}

// The words are searched for inside the answer, so quotes, blanks and surrounding text do no harm.
// SUPPORTED wins wherever it stands: "OUTDATED but SUPPORTED" gives upToDate although OUTDATED
// comes first. Case counts, so "supported" matches nothing.
TEST(AppVersionStatusTest, TheFirstWordFoundAnywhereDecides) {
  const std::pair<std::string, std::optional<AppVersionStatus>> cases[] = {
      {"SUPPORTED", AppVersionStatus::upToDate},
      {"\"DEPRECATED\"\n", AppVersionStatus::updateAvailable},
      {" OUTDATED ", AppVersionStatus::updateRequired},
      {"Status: OUTDATED", AppVersionStatus::updateRequired},
      {"DEPRECATED, soon OUTDATED", AppVersionStatus::updateAvailable},
      {"NOT_SUPPORTED", AppVersionStatus::upToDate},
      {"SUPPORTED OUTDATED", AppVersionStatus::upToDate},
      {"OUTDATED but SUPPORTED", AppVersionStatus::upToDate},
      {"supported", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [answer, expected] : cases) {
    if (expected) {
      EXPECT_EQ(appVersionStatusOf(answer), *expected) << answer;
    } else {
      // Caught by hand because the message is checked too; it must repeat the answer unchanged.
      // `ADD_FAILURE` reports an answer that was accepted.
      try {
        appVersionStatusOf(answer);
        ADD_FAILURE() << answer;
      } catch (const ArgumentError& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown AppVersionStatus: " + answer);
      }
    }
  }
}

class VersionCheckTest : public test::CloudFixture {
protected:
  // The service shares this object with the test, so flipping the flag takes effect at the next
  // check.
  struct Online final : InternetConnectionServices {
    QCoro::Task<bool> isConnected() override { co_return online; }
    bool online = true;
  };
  // The version given here returns as the last part of the request path checked below.
  struct Version final : platform_information::AppVersionProvider {
    QCoro::Task<std::string> version() override { co_return std::string("1.2.3"); }
    QCoro::Task<std::string> buildNumber() override { co_return std::string("7"); }
    QCoro::Task<std::string> packageName() override { co_return std::string("com.halvex.ovrella"); }
  };
  // Listens before the check starts, so that its state isn't missed, and keeps the last one
  // published. If none arrives, `value()` throws and the test fails. The listener writes to a
  // local variable, hence the cancel before returning.
  AppVersionCheckerState check(VersionCheckerServiceImpl& service) {
    std::optional<AppVersionCheckerState> state;
    auto subscription = service.appVersionCheckerStateStream().listen([&](auto s) { state = s; });
    runTask(service.checkForVersionUpdates());
    subscription.cancel();
    return state.value();
  }
  std::shared_ptr<Online> online = std::make_shared<Online>();
};

TEST_F(VersionCheckTest, AnswersFailuresAndASwitchedOffCloud) {
  VersionCheckerServiceImpl service(online, std::make_shared<Version>(),
                                    std::make_shared<VersionCheckerApi>(ClientApiFactory::instance()->versionCheckerClient()),
                                    std::make_shared<CloudCommunicationGuard>());
  const std::pair<std::string, AppVersionCheckerState> answers[] = {
      {"SUPPORTED", AppVersionCheckerState::upToDate},
      {"DEPRECATED", AppVersionCheckerState::updateAvailable},
      {"OUTDATED", AppVersionCheckerState::updateRequired},
      {"Status: OUTDATED", AppVersionCheckerState::updateRequired},
      {"NOT_SUPPORTED", AppVersionCheckerState::upToDate},
      {"no such version", AppVersionCheckerState::upToDate},  // unknown: logged, nothing offered
  };
  for (const auto& [answer, state] : answers) {
    cloud.setVersionAnswer(answer);
    EXPECT_EQ(check(service), state) << answer;
  }
  EXPECT_EQ(cloud.requests("GET", ".*").back().path,
            "/version-checker/api/v1/checkAppVersion/corvan-ovrella/linux/1.2.3");
  // With OUTDATED waiting behind the failure, upToDate can only mean that the 503 was treated as
  // "nothing to offer".
  cloud.setVersionAnswer("OUTDATED");
  cloud.fail("GET", "/version-checker/.*", Failure::withStatus(503));
  EXPECT_EQ(check(service), AppVersionCheckerState::upToDate);

  // The cloud would still answer OUTDATED. Both checks below must give upToDate without asking,
  // which the empty request list proves at the end.
  cloud.clearRequests();
  online->online = false;
  EXPECT_EQ(check(service), AppVersionCheckerState::upToDate);
  // Back online first, so that the setting alone holds back the next check.
  online->online = true;
  runTask(ioc::serviceLocator()->get<settings::GeneralSettingsServices>()->setCloudConnectionEnabled(false));
  EXPECT_EQ(check(service), AppVersionCheckerState::upToDate);
  EXPECT_TRUE(cloud.requests().empty());
}

}  // namespace
}  // namespace halvex::cloud
