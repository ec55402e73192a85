/*
 * Checks that a slave configuration, made of a serial number and a map of values, prints its
 * entries in insertion order but ignores that order when compared.
 */
#include <gtest/gtest.h>

#include "domain/workflows/brokered_slave_device_configuration.h"

namespace halvex {
namespace {

DeviceProperty property(const std::string& name) {
  DeviceProperty p;
  p.name = name;
  return p;
}

TEST(BrokeredSlaveDeviceConfigurationTest, TextFormListsSerialAndValuesInReadOrder) {
  PropertyToValueMap values;
  values.set(property("HeatEnergy"), NumberPropertyValue{1234.5});
  values.set(property("MeterId"), StringPropertyValue{"M-7"});
  // The serial is passed apart from the map and gets its own place in the text, ahead of the
  // values.
  BrokeredSlaveDeviceConfiguration slave(SerialNumberPropertyValue{SerialNumber::fromString("01234-05678-123-045")}, values);
  EXPECT_EQ(slave.toString(),
            "BrokeredSlaveDeviceConfiguration{serialNumber: 01234-05678-123-045, "
            "propertyToValue: {HeatEnergy: 1234.5, MeterId: M-7}}");
}

TEST(BrokeredSlaveDeviceConfigurationTest, EqualByValueNotByOrder) {
  PropertyToValueMap a{{property("A"), NumberPropertyValue{1}}, {property("B"), NumberPropertyValue{2}}};
  PropertyToValueMap b{{property("B"), NumberPropertyValue{2}}, {property("A"), NumberPropertyValue{1}}};
  const DevicePropertyValue serial = SerialNumberPropertyValue{SerialNumber::fromString("01234-05678-123-045")};
  EXPECT_EQ(BrokeredSlaveDeviceConfiguration(serial, a), BrokeredSlaveDeviceConfiguration(serial, b));
  // Setting a property that is already present replaces its value, so both maps still hold A and B
  // and the inequality comes from 3 against 1 alone.
  b.set(property("A"), NumberPropertyValue{3});
  EXPECT_FALSE(BrokeredSlaveDeviceConfiguration(serial, a) == BrokeredSlaveDeviceConfiguration(serial, b));
}

}  // namespace
}  // namespace halvex
