/*
 * Checks how access to a device's cloud interface is granted, cached and restricted. The factory
 * posts the device's identity to the access endpoint, receives an address with a bearer credential
 * and keeps the resulting API object until the grant expires or is removed. Counting the access
 * requests at the fake cloud tells a cached object from a newly granted one. The table of
 * permitted addresses and the log search settings are checked without a cloud.
 */
#include "cloud_communication/api_factory/device_api_factory.h"

#include <gtest/gtest.h>

#include "cloud_communication/cloud_fixture.h"
#include "shared/async/clock.h"

namespace halvex::cloud {
namespace {

using test::runTask;

// Serial number and correlation id go into the request's own fields and into its JSON from the
// same arguments, so the two cannot disagree.
DeviceApiRequest deviceRequest(const std::string& correlationId, const std::string& serial = "SN-0001") {
  nlohmann::json device = {{"nfcId", "04A1B2C3"}, {"sic", "SIC-1"}, {"serialNumber", serial},
                           {"correlationId", correlationId}};
  return DeviceApiRequest{"04A1B2C3", "SIC-1", serial, correlationId, device};
}

class DeviceApiFactoryTest : public test::CloudFixture {};

TEST_F(DeviceApiFactoryTest, AGrantIsReusedUntilItExpiresAndTheCorrelationIdGoesWithEachCall) {
  // Time moves only through advance(), so the 60 seconds of validity can be crossed without
  // waiting.
  ManualClock clock(std::chrono::system_clock::now());
  ScopedClockOverride useClock(clock);
  cloud.setGrantValidity(std::chrono::seconds(60));
  auto factory = DeviceApiFactory::instance();
  auto first = runTask(factory->getDeviceApi(deviceRequest("CORVAN:one")));
  auto second = runTask(factory->getDeviceApi(deviceRequest("CORVAN:two")));  // same device, other operation
  // The two requests differ only in their correlation id, which therefore must not be part of the
  // cache key.
  EXPECT_EQ(first, second);
  const auto grants = cloud.requests("POST", "/api/v3/mobilebroker/access");
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0].header("X-Correlation-ID"), "CORVAN:one");
  EXPECT_EQ(grants[0].json()["brokerId"], cloud.credentials().brokerId);
  EXPECT_EQ(grants[0].json()["api"], (nlohmann::json{{"name", "device-api"}}));
  EXPECT_EQ(grants[0].json()["device"]["serialNumber"], "SN-0001");

  // The cached object was created for CORVAN:one, so an upload has to bring its own correlation id
  // with the call.
  runTask(second->uploadDeviceData(R"({"sendtime":1,"dataProfile":"P","samples":[]})", "CORVAN:two"));
  const auto upload = cloud.requests("POST", "/device-api/devices/.*/data").at(0);
  EXPECT_EQ(upload.header("X-Correlation-ID"), "CORVAN:two");
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(upload.header("Authorization").value_or("").rfind("Bearer dg-", 0), 0u);

  // After 59 of 60 seconds the grant is still used; two more make 61, and the next call has to
  // fetch a second one.
  clock.advance(std::chrono::seconds(59));
  runTask(factory->getDeviceApi(deviceRequest("CORVAN:three")));
  EXPECT_EQ(cloud.requests("POST", "/api/v3/mobilebroker/access").size(), 1u);
  clock.advance(std::chrono::seconds(2));
  runTask(factory->getDeviceApi(deviceRequest("CORVAN:four")));
  EXPECT_EQ(cloud.requests("POST", "/api/v3/mobilebroker/access").size(), 2u);

  // The second grant is still valid here, so the third request comes from the removal and not from
  // the clock.
  factory->removeCachedDeviceApi(deviceRequest("CORVAN:five"));
  runTask(factory->getDeviceApi(deviceRequest("CORVAN:five")));
  EXPECT_EQ(cloud.requests("POST", "/api/v3/mobilebroker/access").size(), 3u);
}

// The grant ended ten seconds before it was issued. Both calls still succeed, but each has to ask
// for its own grant.
TEST_F(DeviceApiFactoryTest, AnAlreadyExpiredGrantIsUsedOnceAndNotCached) {
  cloud.setGrantValidity(std::chrono::seconds(-10));
  auto factory = DeviceApiFactory::instance();
  runTask(factory->getDeviceApi(deviceRequest("CORVAN:one")));
  runTask(factory->getDeviceApi(deviceRequest("CORVAN:one")));
  EXPECT_EQ(cloud.requests("POST", "/api/v3/mobilebroker/access").size(), 2u);
}

// Unescaped, the slashes in this id would split the path, the dots would climb a level and the
// question mark would start a query. Encoded as %2F and %3F they stay inside one segment, and the
// cloud still finds the device under its original id.
TEST_F(DeviceApiFactoryTest, DeviceIdsAreOnePathSegment) {
  cloud.addDevice({"dev/../x?y", "SN-9", std::nullopt, false});
  auto api = runTask(DeviceApiFactory::instance()->getDeviceApi(deviceRequest("CORVAN:1", "SN-9")));
  const auto device = runTask(api->getDevice());
  EXPECT_EQ(device.deviceId, "dev/../x?y");
  EXPECT_EQ(cloud.requests("GET", "/device-api/devices/.*").at(0).target, "/device-api/devices/dev%2F..%2Fx%3Fy");
}

TEST(DeviceApiEndpointTest, OnlyHttpsOnAllowedHostsOrLoopbackWhenAllowed) {
  auto configuration = env::CloudConfiguration::fromBuildSettings();
  configuration.deviceApiHosts = {"devices.halvex.example"};
  struct Case {
    std::string endpoint;
    bool loopbackAllowed;
    bool allowed;
  };
  const Case cases[] = {
      {"https://devices.halvex.example/g/1", false, true},
      {"https://DEVICES.halvex.example/g/1", false, true},
      {"http://devices.halvex.example/g/1", false, false},
      {"https://evil.example/g/1", false, false},
      {"https://devices.halvex.example.evil.example/g", false, false},
      {"https://user@devices.halvex.example/g", false, false},
      {"http://127.0.0.1:8080/device-api", false, false},
      {"http://127.0.0.1:8080/device-api", true, true},
      {"http://[::1]:8080/device-api", true, true},
      {"http://10.0.0.1/device-api", true, false},
      {"ftp://devices.halvex.example/g", false, false},
  };
  for (const auto& c : cases) {
    configuration.allowLoopbackDeviceApi = c.loopbackAllowed;
    EXPECT_EQ(isAllowedDeviceApiEndpoint(c.endpoint, configuration), c.allowed) << c.endpoint;
  }
}

TEST_F(DeviceApiFactoryTest, AGrantForAnEndpointNotAllowedIsRefused) {
  // This handler takes the place of the usual grant. Its validity runs until 2999, so the refusal
  // comes from the endpoint and not from an expired credential.
  cloud.on("POST", "/api/v3/mobilebroker/access", [](const auto&, const auto&) {
    return fake_cloud::Reply::json({{"deviceId", "d"},
                                    {"apiEndpoint", "http://devices.elsewhere.example"},
                                    {"authentication", {{"type", "Bearer"}, {"credentials", "c"}, {"validUntil", "2999-01-01T00:00:00Z"}}}});
  });
  EXPECT_THROW(runTask(DeviceApiFactory::instance()->getDeviceApi(deviceRequest("CORVAN:1"))),
               DeviceApiEndpointNotAllowedException);
}

TEST(LogSearchConfigurationTest, EnvironmentByBuildKind) {
  EXPECT_EQ(ClientApiFactory::logSearchConfiguration(env::AppKind::release).environment, "production");
  // A preview build reports its environment as integration, not under its own name.
  EXPECT_EQ(ClientApiFactory::logSearchConfiguration(env::AppKind::preview),
            (LogSearchConfiguration{"corvan", "integration", "corvan-analytics-event-log"}));
  EXPECT_EQ(ClientApiFactory::logSearchConfiguration(env::AppKind::dev).environment, "development");
}

}  // namespace
}  // namespace halvex::cloud
