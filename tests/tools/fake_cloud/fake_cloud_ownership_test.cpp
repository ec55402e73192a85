#include <gtest/gtest.h>

#include <string>

#include "fake_cloud/fake_cloud.h"
#include "support/loopback_request.h"

namespace fake_cloud {
namespace {

using Json = nlohmann::json;

// The installer (user-1) and a colleague (user-2) signed in; the heat meter known to the cloud
// with the owner each case gives it.
class FakeCloudOwnershipTest : public ::testing::Test {
protected:
  static constexpr const char* kSerial = "12233-45679-090-013";
  static constexpr const char* kDevice = "device-12233-45679-090-013";

  void SetUp() override {
    cloud.addUser(FakeUser::demoInstaller());
    cloud.addUser(FakeUser::demoColleague());
    cloud.addGroup("group-7", {{"m-1", "installer@example.com", "Erika", "Muster", {"CLOUD_DEVICE_OWNER"}},
                               {"m-2", "colleague@example.com", "Max", "Keller", {"DEVICE_ADMIN"}}});
    installer = signIn("installer@example.com");
    colleague = signIn("colleague@example.com");
  }
  std::string signIn(const std::string& email) {
    const auto& c = cloud.credentials();
    const Answer answer = send(cloud, "POST", "/oauth/token",
                               "grant_type=password&client_id=" + c.desktopClientId + "&client_secret=" + c.desktopClientSecret +
                                   "&audience=" + c.audience + "&username=" + email + "&password=Secret123!",
                               "", "application/x-www-form-urlencoded");
    return answer.json().value("access_token", "");
  }
  // The broker's grant for the heat meter, with its NFC identity as the device proves it.
  Answer grant(const std::string& token, const Json& identity) {
    return send(cloud, "POST", "/api/v3/mobilebroker/access",
                Json{{"brokerId", cloud.credentials().brokerId}, {"device", identity}}.dump(), token);
  }
  static Json meter() { return {{"serialNumber", kSerial}, {"nfcId", "04A1B2C3D4E5F6"}, {"sic", "D4E5F65EC1C0DE"}}; }
  // The clearance the device asks for over its grant, then the claim with it; answers the claim.
  Answer claim(const std::string& token) {
    const std::string credentials = grant(token, meter()).json()["authentication"].value("credentials", "");
    const Answer clearance = send(cloud, "POST", std::string("/device-api/devices/") + kDevice + "/claimingClearance", "{}", credentials);
    if (clearance.status != 200) return clearance;
    const Json body = {{"op", "ADD"}, {"data", {{"serialNumber", kSerial}, {"authorizationCode", clearance.json()["code"]}}}};
    return send(cloud, "POST", "/api/v3/devices", body.dump(), token);
  }
  Answer transfer(const std::string& token, const std::string& receiver, bool withData) {
    return send(cloud, "POST", std::string("/api/v3/devices/") + kDevice + "/transferRequest",
                Json{{"receiver", receiver}, {"withData", withData}}.dump(), token);
  }
  Answer accept(const std::string& token, const std::string& transferId) {
    return send(cloud, "PUT", "/api/v3/devicetransfers/" + transferId + "/state", "ACCEPTED", token, "text/plain");
  }
  std::optional<std::string> owner() { return cloud.deviceWithSerialNumber(kSerial)->ownerId; }
  // The feed as the program asks for it: topic, device, previous and new owner of each event.
  std::vector<std::string> feedOf(const std::string& token) {
    const Answer answer = send(cloud, "GET", "/feed/v1/feed?maxEvents=999", "", token);
    std::vector<std::string> events;
    for (const auto& e : answer.json()) {
      const std::string from = e["oldOwner"].is_null() ? "-" : e["oldOwner"].value("idStr", "");
      events.push_back(e.value("feedEventType", "") + " " + e["deviceId"].value("idStr", "") + " " + from + " " +
                       e["newOwner"].value("idStr", ""));
    }
    return events;
  }

  FakeCloud cloud;
  std::string installer, colleague;
};

// A device that shows no NFC identity gets no grant, so nothing of it can be claimed.
TEST_F(FakeCloudOwnershipTest, TheBrokerGrantsOnlyADeviceWithItsCloudIdentity) {
  struct Case {
    const char* what;
    Json identity;
    int status;
  };
  for (const Case& c : {Case{"full identity", meter(), 200},
                        Case{"no security code", {{"serialNumber", kSerial}, {"nfcId", "04A1B2C3D4E5F6"}}, 400},
                        Case{"empty chip id", {{"serialNumber", kSerial}, {"nfcId", ""}, {"sic", "D4E5F65EC1C0DE"}}, 400},
                        Case{"null security code", {{"serialNumber", kSerial}, {"nfcId", "04A1"}, {"sic", nullptr}}, 400}}) {
    const Answer answer = grant(installer, c.identity);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    if (c.status != 200) {
      EXPECT_EQ(answer.json().value("error", ""), "device has no cloud identity") << c.what;
    }
  }
}

// Take over, hand over to the colleague by e-mail (any case), with data; only the colleague may
// accept, once; then the installer is no longer the owner and cannot hand it on.
TEST_F(FakeCloudOwnershipTest, TakeOverThenHandOverToAColleague) {
  const Answer claimed = claim(installer);
  ASSERT_EQ(claimed.status, 201) << claimed.body;
  EXPECT_EQ(claimed.json().value("id", ""), kDevice);
  EXPECT_EQ(owner(), "user-1");

  EXPECT_EQ(transfer(colleague, "user-2", false).status, 403) << "a non-owner hands over";
  EXPECT_EQ(transfer(installer, "nobody@example.com", false).status, 400);
  const Answer requested = transfer(installer, "Colleague@Example.com", true);
  ASSERT_EQ(requested.status, 201) << requested.body;
  const std::string id = requested.json().value("transferId", "");
  ASSERT_EQ(cloud.transfers().size(), 1u);
  const FakeTransfer pending = cloud.transfers()[0];
  EXPECT_EQ(pending.id, id);
  EXPECT_EQ(pending.receiver, "user-2") << "the e-mail names its user";
  EXPECT_TRUE(pending.withData);
  EXPECT_EQ(pending.state, "PENDING");
  EXPECT_EQ(owner(), "user-1") << "the owner changes only when the receiver accepts";

  EXPECT_EQ(accept(installer, id).status, 404) << "the sender accepts for the receiver";
  EXPECT_EQ(accept(colleague, id).status, 204);
  EXPECT_EQ(owner(), "user-2");
  EXPECT_EQ(cloud.transfers()[0].state, "ACCEPTED");
  EXPECT_EQ(accept(colleague, id).status, 409) << "accepted twice";
  EXPECT_EQ(transfer(installer, "user-1", false).status, 403) << "the former owner hands over";
}

// Another user's device: with claiming protection the device gets no clearance and a claim with
// an earlier code is refused; without it the installer takes it over.
TEST_F(FakeCloudOwnershipTest, AnotherUsersDeviceIsTakenOnlyWithoutClaimingProtection) {
  cloud.addDevice({kDevice, kSerial, "user-2", true});
  const Answer refused = claim(installer);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json().value("error", ""), "claiming protection active");
  EXPECT_EQ(transfer(installer, "user-1", false).status, 403);
  EXPECT_EQ(owner(), "user-2");
  EXPECT_TRUE(cloud.transfers().empty());
}

TEST_F(FakeCloudOwnershipTest, AnUnprotectedDeviceOfAnotherUserIsTakenOver) {
  cloud.addDevice({kDevice, kSerial, "user-2", false});
  EXPECT_EQ(claim(installer).status, 201);
  EXPECT_EQ(owner(), "user-1");
}

// A device owner of a group acts for the group: hands its device over and accepts a transfer to it;
// a member without that role does neither.
TEST_F(FakeCloudOwnershipTest, AGroupsDeviceOwnerActsForTheGroup) {
  cloud.addDevice({kDevice, kSerial, "group-7", false});
  EXPECT_EQ(transfer(colleague, "user-2", false).status, 403);
  const Answer toMe = transfer(installer, "user-1", false);
  ASSERT_EQ(toMe.status, 201);
  EXPECT_EQ(accept(installer, toMe.json().value("transferId", "")).status, 204);
  EXPECT_EQ(owner(), "user-1");

  const Answer toGroup = transfer(installer, "group-7", false);
  ASSERT_EQ(toGroup.status, 201);
  EXPECT_EQ(accept(colleague, toGroup.json().value("transferId", "")).status, 404);
  EXPECT_EQ(accept(installer, toGroup.json().value("transferId", "")).status, 204);
  EXPECT_EQ(owner(), "group-7");
}

// Every step of a transfer lands in the feeds of its sender and its receiver (a group's in those of
// its members), newest first, each user by e-mail; a user who takes no part sees none of it.
TEST_F(FakeCloudOwnershipTest, TheFeedsOfBothSidesFollowATransfer) {
  cloud.addUser({"user-3", "outsider@example.com", "Secret123!"});
  const std::string outsider = signIn("outsider@example.com");
  ASSERT_EQ(claim(installer).status, 201);
  EXPECT_TRUE(feedOf(installer).empty()) << "a first claim is no transfer";

  const std::string id = transfer(installer, "colleague@example.com", false).json().value("transferId", "");
  const std::string initiated =
      std::string("INITIATED_DEVICE_TRANSFER ") + kSerial + " installer@example.com colleague@example.com";
  EXPECT_EQ(feedOf(installer), (std::vector<std::string>{initiated}));
  EXPECT_EQ(feedOf(colleague), (std::vector<std::string>{initiated}));
  ASSERT_EQ(accept(colleague, id).status, 204);
  const std::string accepted =
      std::string("ACCEPTED_DEVICE_TRANSFER ") + kSerial + " installer@example.com colleague@example.com";
  EXPECT_EQ(feedOf(colleague), (std::vector<std::string>{accepted, initiated}));
  EXPECT_EQ(feedOf(installer), (std::vector<std::string>{accepted, initiated}));

  // Handed on to the group and refused there; accepted in the cloud by the test's hand.
  const std::string toGroup = transfer(colleague, "group-7", false).json().value("transferId", "");
  ASSERT_EQ(send(cloud, "PUT", "/api/v3/devicetransfers/" + toGroup + "/state", "REJECTED", installer, "text/plain").status, 204);
  const std::string rejected = std::string("REJECTED_DEVICE_TRANSFER ") + kSerial + " colleague@example.com group-7";
  EXPECT_EQ(feedOf(installer).at(0), rejected) << "a member sees the group's events";
  EXPECT_EQ(feedOf(colleague).at(0), rejected);
  const std::string back = transfer(colleague, "user-1", true).json().value("transferId", "");
  ASSERT_TRUE(cloud.acceptTransfer(back));
  EXPECT_EQ(feedOf(installer).at(0),
            std::string("ACCEPTED_DEVICE_TRANSFER ") + kSerial + " colleague@example.com installer@example.com");
  EXPECT_TRUE(feedOf(outsider).empty()) << "another user's transfers";
}

}  // namespace
}  // namespace fake_cloud
