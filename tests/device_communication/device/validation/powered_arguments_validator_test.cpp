/*
 * Checks the validators that stand before a powered read or write: they filter the requested
 * properties by channel availability, then either pass or log one error and throw. The fixture
 * supplies a profile with three properties of different service plug access and a logger that
 * records what is written. A read may go ahead with a part of what was asked, whereas a write must
 * be possible in full. The write validator works directly on the caller's map.
 */
#include <gtest/gtest.h>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/powered_arguments_validator.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

// Sets the access mode for the service plug only, so such a property is not available over another
// channel such as r4.
DeviceProperty overPlug(std::string name, AccessMode plug) {
  return {.name = std::move(name), .propertyAccessMode = PropertyAccessMode::qvTunnel,
          .qvBusAccessModes = {.servicePlugAccessMode = plug}};
}

class PoweredArgumentsValidatorTest : public ::testing::Test {
protected:
  DeviceProperty a = overPlug("A", AccessMode::availableReadWrite);
  DeviceProperty b = overPlug("B", AccessMode::notAvailable);
  DeviceProperty c = overPlug("C", AccessMode::availableReadOnly);
  DeviceProfilePtr profile = std::make_shared<const DeviceProfile>("PROFILE_X", std::vector<DeviceProperty>{a, b, c}, false,
                                                                   std::vector<BrokeredSlave>{}, DeviceProfileOrigin::assets,
                                                                   DataProfile{"X", "1"});
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>();

  // Runs one failing validation and requires both the exception type E and exactly one error line.
  // The logger is shared by the whole test, so it is cleared first; otherwise lines from an
  // earlier call would be compared too. E is named by the caller, F is deduced from the lambda.
  template <typename E, typename F>
  void expectFailure(F&& run, const std::string& errorLine) {
    logger->clear();
    EXPECT_THROW(run(), E);
    EXPECT_EQ(logger->texts(logging::LogLevel::error), std::vector<std::string>{errorLine});
  }
};

// From {a, a, b, c} the duplicate of A and the unavailable B are removed, leaving {a, c}. Losing B
// is no error for a read.
TEST_F(PoweredArgumentsValidatorTest, ReadGoesAheadWithTheAvailablePartOnce) {
  PoweredReadArgumentsValidator validator({a, a, b, c}, profile, PhysicalChannel::servicePlug, logger);
  EXPECT_NO_THROW(validator.validate());
  EXPECT_EQ(validator.filteredPropertiesToReadOrWrite(), (std::vector<DeviceProperty>{a, c}));
}

TEST_F(PoweredArgumentsValidatorTest, FailedChecksLogAndThrowInOrder) {
  const auto stranger = overPlug("Stranger", AccessMode::availableReadWrite);
  expectFailure<PropertiesEmptyException>(
      [&] { PoweredReadArgumentsValidator({}, profile, PhysicalChannel::servicePlug, logger).validate(); },
      "No properties passed for read.");
  // Stranger is available over the plug, so only its absence from the profile can fail this call.
  expectFailure<PropertyNotInDeviceProfileException>(
      [&] { PoweredReadArgumentsValidator({a, stranger}, profile, PhysicalChannel::servicePlug, logger).validate(); },
      "Property Stranger is not defined in device profile PROFILE_X.");
  // Nothing available over the channel: the profile check passes first.
  expectFailure<FilteredPropertiesEmptyException>(
      [&] { PoweredReadArgumentsValidator({b}, profile, PhysicalChannel::servicePlug, logger).validate(); },
      "None of the requested properties is available over QV");
  expectFailure<FilteredPropertiesEmptyException>(
      [&] { PoweredReadArgumentsValidator({a, c}, profile, PhysicalChannel::r4, logger).validate(); },
      "None of the requested properties is available over QV");

  PropertyToValueMap empty;
  expectFailure<PropertiesEmptyException>(
      [&] { PoweredWriteArgumentsValidator(profile, PhysicalChannel::servicePlug, empty, logger).validate(); },
      "No properties passed for write.");
  // A alone would pass; B makes the requested and the filtered sets differ, and the message names
  // just the property that was dropped.
  PropertyToValueMap partly{{a, NumberPropertyValue{1}}, {b, NumberPropertyValue{2}}};
  expectFailure<PropertiesDifferFromFilteredPropertiesException>(
      [&] { PoweredWriteArgumentsValidator(profile, PhysicalChannel::servicePlug, partly, logger).validate(); },
      "all properties must be writable over QV, but are not: {DeviceProperty{name: B}}");
}

// The filtered result is the caller's own map, not a copy, so B is gone from it afterwards while C
// and A keep their order.
TEST_F(PoweredArgumentsValidatorTest, WriteFilteringChangesTheCallersMap) {
  PropertyToValueMap values{{c, NumberPropertyValue{3}}, {b, NumberPropertyValue{2}}, {a, NumberPropertyValue{1}}};
  PoweredWriteArgumentsValidator validator(profile, PhysicalChannel::servicePlug, values, logger);
  auto& filtered = validator.filteredDevicePropertyValuesToWrite();
  EXPECT_EQ(&filtered, &values);
  EXPECT_EQ(values.keys(), (std::vector<DeviceProperty>{c, a}));
  // A second validator over the already reduced map passes because there is nothing left to drop.
  PoweredWriteArgumentsValidator whole(profile, PhysicalChannel::servicePlug, values, logger);
  EXPECT_NO_THROW(whole.validate());
}

}  // namespace
}  // namespace halvex
