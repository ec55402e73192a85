#include "domain/workflows/device_configuration.h"

#include <gtest/gtest.h>

#include "shared/async/clock.h"

namespace halvex {
namespace {

DeviceProperty named(const std::string& name) { return DeviceProperty{.name = name}; }

TEST(DeviceConfiguration, CopiesKeepIdentityAndOnlyUpdatePresentValues) {
  auto profile = std::make_shared<DeviceProfile>("P", std::vector<DeviceProperty>{named("A"), named("B")}, true,
                                                 std::vector<BrokeredSlave>{}, DeviceProfileOrigin::assets,
                                                 DataProfile{"dp", "1"});
  auto metadata = std::make_shared<DeviceMetadata>("Type/X", SerialNumber::fromString("12345-67890-123-456"), true,
                                                   DeviceProfileOrigin::assets);
  const DeviceConfiguration config(metadata, profile, PhysicalChannel::servicePlug,
                                   {{named("A"), NumberPropertyValue{1}}, {named("B"), StringPropertyValue{"b"}}});
  EXPECT_EQ(config.correlationId().value().rfind("CORVAN:", 0), 0u);
  EXPECT_NE(config.correlationId(),
            DeviceConfiguration(metadata, profile, PhysicalChannel::servicePlug, {}).correlationId());

  const auto updated =
      config.updateProperties({{named("B"), StringPropertyValue{"new"}}, {named("C"), NumberPropertyValue{3}}});
  EXPECT_EQ(updated.getValue(named("A")), DevicePropertyValue(NumberPropertyValue{1}));
  EXPECT_EQ(updated.getValue(named("B")), DevicePropertyValue(StringPropertyValue{"new"}));
  EXPECT_EQ(updated.getValue(named("C")), std::nullopt);
  EXPECT_EQ(updated.propertyToValue().keys().front().name, "A");
  EXPECT_EQ(updated.correlationId(), config.correlationId());
  EXPECT_EQ(updated.creationTime(), config.creationTime());
  EXPECT_EQ(updated.metadata(), metadata);
  EXPECT_EQ(updated.deviceProfile(), profile);
  EXPECT_EQ(updated.physicalChannel(), PhysicalChannel::servicePlug);

  const auto replaced = config.copyWithNewPropertyToValue({});
  EXPECT_TRUE(replaced.propertyToValue().empty());
  EXPECT_EQ(replaced.correlationId(), config.correlationId());
  EXPECT_EQ(metadata->deviceTypeForFileName(), "TypeX");
}

TEST(DeviceConfiguration, CreationTimeComesFromTheClock) {
  ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1000)));
  ScopedClockOverride override(clock);
  const DeviceConfiguration config(nullptr, nullptr, PhysicalChannel::nfc, {});
  EXPECT_EQ(config.creationTime(), std::chrono::system_clock::time_point(std::chrono::seconds(1000)));
}

TEST(DeviceProfile, DuplicateNamesKeepTheFirstPositionAndTheLaterProperty) {
  DeviceProperty later = named("A");
  later.numberOfBytes = 4;
  const DeviceProfile profile("P", {named("A"), named("B"), later}, false, {}, DeviceProfileOrigin::externalStorage,
                              {"id", "2"});
  EXPECT_EQ(profile.propertyNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(profile.getDevicePropertyByName("A")->numberOfBytes, 4);
  EXPECT_EQ(profile.getDevicePropertyByName("Z"), std::nullopt);
  EXPECT_EQ(profile.toString(), "DeviceProfile{_nameToPropertyMap: {A: DeviceProperty{name: A}, B: DeviceProperty{name: B}}}");
  EXPECT_EQ(profile.dataProfile().toString(), "id/2");
}

}  // namespace
}  // namespace halvex
