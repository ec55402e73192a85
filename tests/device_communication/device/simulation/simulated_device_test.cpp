/*
 * Checks how a simulated device derives its configuration and metadata from a device profile, and
 * how it answers reads and writes. Each test builds a profile from hand-made data points,
 * constructs the device over it and compares what the device holds. Defaults of tunnel data points
 * become the starting values, and the metadata is taken from those values. Reads and writes return
 * tasks, which runTask drives to a result.
 */
#include <gtest/gtest.h>

#include "device_communication/device/simulation/simulated_device.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

using test::runTask;

DeviceProperty point(std::string name, PropertyAccessMode mode, std::optional<DevicePropertyValue> defaultValue,
                     PropertyType type = PropertyType::string) {
  return {.name = std::move(name), .type = type, .propertyAccessMode = mode, .defaultValue = std::move(defaultValue)};
}

DeviceProfilePtr profileOf(std::vector<DeviceProperty> properties) {
  return std::make_shared<const DeviceProfile>("PROFILE_SIM", std::move(properties), false, std::vector<BrokeredSlave>{},
                                               DeviceProfileOrigin::externalStorage, DataProfile{"Sim", "1.0"});
}

const auto kSerial = SerialNumber::fromString("01234-05678-123-045");

// A point is held only if its access mode is qvTunnel or both and it has a default. Of the seven
// points here the eeprom one, the notOnDevice one and the one without a default drop out; the
// other four keep their profile order.
TEST(SimulatedDeviceTest, ValuesAreTheTunnelDefaultsAndMetadataFollowsThem) {
  auto profile = profileOf({
      point("DeviceType", PropertyAccessMode::eeprom, StringPropertyValue{"Eeprom type"}),
      point("Setpoint", PropertyAccessMode::both, NumberPropertyValue{21}, PropertyType::integer),
      point("DeviceTypeCode", PropertyAccessMode::qvTunnel, StringPropertyValue{"VAV-2"}),
      point("HalvexString", PropertyAccessMode::qvTunnel, StringPropertyValue{"later type"}),
      point("NoDefault", PropertyAccessMode::qvTunnel, std::nullopt),
      point("Local", PropertyAccessMode::notOnDevice, StringPropertyValue{"x"}),
      point("DeviceQvSerialNumber", PropertyAccessMode::both, SerialNumberPropertyValue{kSerial}, PropertyType::serial),
  });
  SimulatedDevice device(profile, false, PhysicalChannel::servicePlug, [] { UiProfile::Fields f; f.name = "ui"; return UiProfile(f); }());
  const auto& values = device.configuration().propertyToValue();
  std::vector<std::string> names;
  for (const auto& [p, v] : values) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Setpoint", "DeviceTypeCode", "HalvexString", "DeviceQvSerialNumber"}));
  // The type comes from DeviceTypeCode even though HalvexString is held as well, and the eeprom
  // DeviceType has no say.
  EXPECT_EQ(device.simulatedMetadata(), SimulatedDeviceMetadata("VAV-2", kSerial, false, DeviceProfileOrigin::externalStorage));
  ASSERT_TRUE(device.configuration().metadata());
  EXPECT_EQ(device.configuration().metadata()->deviceType(), "VAV-2");
  // The device itself reports nfc, while the channel given to the constructor shows up in its
  // configuration.
  EXPECT_EQ(device.physicalChannel(), PhysicalChannel::nfc);
  EXPECT_EQ(device.configuration().physicalChannel(), PhysicalChannel::servicePlug);
}

// The eeprom DeviceType is not held, so it cannot supply the type, and the metadata must still be
// complete.
TEST(SimulatedDeviceTest, WithoutTunnelTypeOrSerialTheFallbacksApply) {
  auto profile = profileOf({point("DeviceType", PropertyAccessMode::eeprom, StringPropertyValue{"Eeprom type"})});
  SimulatedDevice device(profile, true, PhysicalChannel::servicePlug, UiProfile());
  EXPECT_EQ(device.metadata()->deviceType(), "Simulated Device");
  EXPECT_EQ(device.metadata()->serialNumber(), SerialNumber::unknown());
  EXPECT_TRUE(device.metadata()->isPowered());
}

TEST(SimulatedDeviceTest, ReadsEverythingAndKeepsOnlyWritesOfHeldDataPoints) {
  const auto setpoint = point("Setpoint", PropertyAccessMode::both, NumberPropertyValue{21}, PropertyType::integer);
  const auto stranger = point("Stranger", PropertyAccessMode::both, std::nullopt, PropertyType::integer);
  auto device = std::make_shared<SimulatedDevice>(profileOf({setpoint, stranger}), true, PhysicalChannel::r4, UiProfile());
  auto all = runTask(device->readConfiguration({}));
  EXPECT_EQ(all.propertyToValue(), (PropertyToValueMap{{setpoint, NumberPropertyValue{21}}}));
  ASSERT_TRUE(all.metadata());

  const PropertyToValueMap write{{setpoint, NumberPropertyValue{23}}, {stranger, NumberPropertyValue{1}}};
  // The write answers with the full map it was given, including Stranger, which has no default and
  // is therefore not held.
  EXPECT_EQ(runTask(device->writeConfiguration(write)), write);
  // Asking for Stranger alone still yields Setpoint, now 23: the requested list does not narrow
  // the result.
  auto after = runTask(device->readConfiguration({stranger}));
  EXPECT_EQ(after.propertyToValue(), (PropertyToValueMap{{setpoint, NumberPropertyValue{23}}}));
  EXPECT_EQ(after.correlationId(), all.correlationId());
}

}  // namespace
}  // namespace halvex
