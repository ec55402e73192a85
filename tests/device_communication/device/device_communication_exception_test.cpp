/*
 * Pins down the exception family for device communication: how exceptions compare, which search id
 * each gives for the log, and where the types sit in the hierarchy. The ids are read through the
 * common base class, as a general handler would do. Serialization failures get their own test,
 * because they share that base but must not be caught as device failures.
 */
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "domain/device/device_property_serialization_exception.h"

#include <gtest/gtest.h>

namespace halvex {
namespace {

TEST(DeviceCommunicationException, WrongSerialNumberEqualByExpectedText) {
  const DeviceWrongSerialNumberException a("12345-67890-123-456");
  EXPECT_EQ(a, DeviceWrongSerialNumberException("12345-67890-123-456"));
  EXPECT_FALSE(a == DeviceWrongSerialNumberException("12345-67890-123-457"));
}

TEST(DeviceCommunicationException, ErrorIdsOfTheFamily) {
  // An empty optional means the exception carries no search id. The general exception appears with
  // and without a message to show that the text does not affect its id.
  const std::pair<std::shared_ptr<HalvexException>, std::optional<LogSearchErrorId>> cases[] = {
      {std::make_shared<DeviceWrongSerialNumberException>("x"), LogSearchErrorId::wrongDevice},
      {std::make_shared<DeviceWrongPowerStateException>(), LogSearchErrorId::wrongPowerState},
      {std::make_shared<NoMatchingDeviceProfileException>(), LogSearchErrorId::unsupportedDevice},
      {std::make_shared<InvalidCrcException>("Invalid CRC32. Expected=0x1, Actual=0x2"), LogSearchErrorId::crcFailure},
      {std::make_shared<PropertiesEmptyException>(), LogSearchErrorId::valuesNotReadOrWritten},
      {std::make_shared<FilteredPropertiesEmptyException>(), LogSearchErrorId::valuesNotReadOrWritten},
      {std::make_shared<PropertyNotInDeviceProfileException>(), std::nullopt},
      {std::make_shared<PropertiesDifferFromFilteredPropertiesException>(), std::nullopt},
      {std::make_shared<NfcTagLostException>(), LogSearchErrorId::tagLost},
      {std::make_shared<BleGatewayDisconnectedException>(), LogSearchErrorId::bleError},
      {std::make_shared<NotAllValuesCouldBeWrittenToDeviceException>(nullptr), std::nullopt},
      {std::make_shared<GeneralDeviceCommunicationException>("Invalid serial number"), LogSearchErrorId::valuesNotReadOrWritten},
      {std::make_shared<GeneralDeviceCommunicationException>(), LogSearchErrorId::valuesNotReadOrWritten},
      {std::make_shared<DevicePropertySerializationException>("Invalid property size"), std::nullopt},
  };
  // The type name in the output tells which row failed.
  for (const auto& [e, id] : cases) EXPECT_EQ(e->logSearchErrorId(), id) << e->typeName();
}

TEST(DeviceCommunicationException, SerializationFailureIsNotADeviceFailure) {
  try {
    throw DevicePropertySerializationException("Invalid property size");
  } catch (const DeviceCommunicationException&) {
    ADD_FAILURE() << "caught as a device failure";
  } catch (const HalvexException& e) {
    EXPECT_EQ(e.toString(), "DevicePropertySerializationException(message: Invalid property size, rootCause: null)");
  }
  const auto cause = std::make_exception_ptr(NfcTagLostException());
  const NotAllValuesCouldBeWrittenToDeviceException partial(cause);
  // The cause's text is not borrowed as the message. Exception pointers compare equal when they
  // refer to the same exception object, so the next check shows the cause is kept as it was given.
  EXPECT_EQ(partial.message(), std::nullopt);
  EXPECT_EQ(partial.rootCause(), cause);
}

}  // namespace
}  // namespace halvex
