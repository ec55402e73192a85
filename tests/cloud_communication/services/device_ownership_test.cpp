/*
 * Runs the device and client repositories against a fake cloud and checks both what they return
 * and the HTTP requests they send. The claiming test passes a clearance from one repository to the
 * other, then hands the resulting ownership on through a transfer. Device calls depend on a grant
 * from the broker, so the tests count broker requests to see when a grant is reused, dropped or
 * renewed. Every identity carries its own correlation ID, which ties a recorded request to the
 * call that caused it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud_communication/cloud_fixture.h"
#include "cloud_communication/device/cloud_device_repositories.h"

namespace halvex::cloud {
namespace {

using fake_cloud::Failure;
using test::runTask;

// The last field repeats the others as JSON text, so a new field has to be added in both places.
// The default serial matches the device seeded in SetUp.
CloudDeviceIdentity identity(const std::string& correlationId, const std::string& serial = "SN-1") {
  return {"04AA", "SIC-7", serial, correlationId,
          nlohmann::json{{"nfcId", "04AA"}, {"sic", "SIC-7"}, {"serialNumber", serial}, {"correlationId", correlationId}}
              .dump()};
}

class DeviceOwnershipTest : public test::CloudFixture {
protected:
  // device-1 starts without an owner, which the upload test relies on when it expects `false`.
  // user-2 exists so that one transfer has a known receiver.
  void SetUp() override {
    cloud.addDevice({"device-1", "SN-1", std::nullopt, false});
    cloud.addUser({"user-2", "colleague@example.com", "Secret123!", "C", "D", "en_US", true, std::nullopt});
    signIn();
  }
  std::shared_ptr<CloudDeviceRepository> devices() { return ioc::serviceLocator()->get<CloudDeviceRepository>(); }
  std::shared_ptr<CloudClientRepository> owners() { return ioc::serviceLocator()->get<CloudClientRepository>(); }
  // Counts what the fake has recorded so far, so a test compares it with an earlier value or
  // starts from a fresh fixture.
  size_t grants() { return cloud.requests("POST", "/api/v3/mobilebroker/access").size(); }
};

TEST_F(DeviceOwnershipTest, ClaimThenTransferRefusedForAnUnknownReceiverThenAccepted) {
  const auto clearance = runTask(devices()->requestClaimingClearance(identity("CORVAN:a")));
  ASSERT_TRUE(clearance.isSuccess());
  EXPECT_EQ(clearance.successResponse()->validForMinutes, 15);

  const auto claimed = runTask(owners()->claimDevice(*clearance.successResponse(), identity("CORVAN:b")));
  ASSERT_TRUE(claimed.isSuccess()) << claimed.toString();
  EXPECT_EQ(*claimed.successResponse(), (ClaimingResponse{"device-1", "Device SN-1", "SN-1"}));
  const auto claim = cloud.requests("POST", "/api/v3/devices").at(0);
  // Compared as text, so key order and spacing count, and the code must be the one the clearance
  // returned.
  EXPECT_EQ(claim.body, R"({"op":"ADD","data":{"serialNumber":"SN-1","authorizationCode":")" +
                            clearance.successResponse()->code + R"("}})");
  EXPECT_EQ(claim.header("X-Correlation-ID"), "CORVAN:b");
  EXPECT_EQ(cloud.device("device-1")->ownerId, "user-1");

  // The claim dropped the grant: the next per-device call asks the broker again.
  const size_t before = grants();
  const auto device = runTask(devices()->getDevice(identity("CORVAN:c")));
  ASSERT_TRUE(device.isSuccess());
  EXPECT_TRUE(device.successResponse()->hasOwner);
  EXPECT_EQ(grants(), before + 1);

  // The fake knows no "nobody", and the resulting 400 surfaces as an exception about the receiver,
  // not as a general cloud failure.
  const auto refused = runTask(owners()->transferDevice("device-1", identity("CORVAN:d"), "nobody", true));
  ASSERT_TRUE(refused.isError());
  EXPECT_TRUE(refused.errorResponse()->is<InvalidUserOrGroupException>());
  EXPECT_EQ(refused.errorResponse()->exception().statusCode(), HalvexHttpStatusCode::badRequest);

  // Only the receiver accepts: here a group in which the signed-in user is a device owner.
  cloud.addGroup("group-9", {{"m-1", user.email, "E", "M", {"CLOUD_DEVICE_OWNER"}}});
  const auto toColleague = runTask(owners()->transferDevice("device-1", identity("CORVAN:e"), "user-2", false));
  ASSERT_TRUE(toColleague.isSuccess());
  // Parsed before comparing, so key order does not matter here, unlike in the claim body. `back()`
  // takes the latest request to this path.
  EXPECT_EQ(cloud.requests("POST", "/api/v3/devices/device-1/transferRequest").back().json(),
            (nlohmann::json{{"receiver", "user-2"}, {"withData", false}}));
  EXPECT_TRUE(runTask(owners()->acceptDeviceTransfer(identity("CORVAN:x"), toColleague.successResponse()->id)).isError())
      << "the sender accepted for the receiver";
  // Drops the sender's attempt above, so that `at(0)` below is the acceptance sent with CORVAN:f.
  cloud.clearRequests();
  const auto transfer = runTask(owners()->transferDevice("device-1", identity("CORVAN:e"), "group-9", false));
  ASSERT_TRUE(transfer.isSuccess());
  const auto accepted = runTask(owners()->acceptDeviceTransfer(identity("CORVAN:f"), transfer.successResponse()->id));
  ASSERT_TRUE(accepted.isSuccess());
  const auto put = cloud.requests("PUT", "/api/v3/devicetransfers/.*/state").at(0);
  // The state goes out as a bare word, without JSON quotes.
  EXPECT_EQ(put.body, "ACCEPTED");
  EXPECT_EQ(put.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(put.header("X-Correlation-ID"), "CORVAN:f");
  EXPECT_EQ(cloud.device("device-1")->ownerId, "group-9");
}

TEST_F(DeviceOwnershipTest, A401OnADeviceCallGetsANewGrantAndOneRetry) {
  ASSERT_TRUE(runTask(devices()->getDevice(identity("CORVAN:a"))).isSuccess());
  EXPECT_EQ(grants(), 1u);
  cloud.revokeDeviceGrants();
  const auto device = runTask(devices()->getDevice(identity("CORVAN:b")));
  ASSERT_TRUE(device.isSuccess());
  EXPECT_EQ(grants(), 2u);
  // One request for the first call, then the refused one and its repeat: 1 + 2 = 3.
  EXPECT_EQ(cloud.requests("GET", "/device-api/devices/device-1").size(), 3u);

  // Refused twice: one retry only, then the mapped failure.
  cloud.fail("GET", "/device-api/devices/.*", Failure::withStatus(503).always());
  const auto down = runTask(devices()->getDevice(identity("CORVAN:c")));
  ASSERT_TRUE(down.isError());
  EXPECT_TRUE(down.errorResponse()->is<CloudUnavailableException>());
  // The 3 requests from before plus the failing call and its single retry.
  EXPECT_EQ(cloud.requests("GET", "/device-api/devices/device-1").size(), 5u);
}

TEST_F(DeviceOwnershipTest, DeviceDataIsBuiltForTheOwnerStateAndSentWithTheCurrentCorrelationId) {
  // Stays empty if the callback never runs, so the check below tells "not asked" from "asked with
  // false".
  std::optional<bool> askedWithOwner;
  const auto uploaded = runTask(devices()->uploadDeviceData(identity("CORVAN:u"), [&](bool hasOwner) {
    askedWithOwner = hasOwner;
    return std::string(R"({"sendtime":1700000000,"dataProfile":"P1","samples":[]})");
  }));
  ASSERT_TRUE(uploaded.isSuccess());
  EXPECT_EQ(askedWithOwner, false);
  ASSERT_EQ(cloud.deviceData().size(), 1u);
  EXPECT_EQ(cloud.deviceData()[0]["dataProfile"], "P1");
  EXPECT_EQ(cloud.requests("POST", "/device-api/devices/device-1/data").at(0).header("X-Correlation-ID"), "CORVAN:u");

  // A 500 maps to the general exception, while the 503 in the test above maps to the unavailable
  // one.
  cloud.fail("POST", "/device-api/devices/.*/networks", Failure::withStatus(500));
  const auto network = runTask(devices()->publishNetworkOfDevices(identity("CORVAN:n"), "{}"));
  ASSERT_TRUE(network.isError());
  EXPECT_TRUE(network.errorResponse()->is<GeneralHalvexCloudException>());
}

}  // namespace
}  // namespace halvex::cloud
