/*
 * Checks how captured bus exceptions are sorted into a BusFailure, and how a lost device is traced
 * back to garbled answers. Both helpers work on the exception alone, by its type or by the cause
 * it carries, so these tests need no bus client and no event loop.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "device_communication/connectivity/usb/bus_exceptions.h"

namespace halvex::usb {
namespace {

// Every bus exception is a DeviceCommunicationException: each must be told apart before the base.
TEST(BusFailures, EachExceptionHasItsKindAndTheBaseOnlyWhatIsLeft) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    BusFailure expected;
  };
  // make_exception_ptr stores a copy with the static type of its argument, so each row keeps the
  // concrete class that has to be recognised. The two otherDevice rows fall through the specific
  // kinds, while std::runtime_error lies outside the hierarchy and gives foreign.
  const Case cases[] = {
      {"gateway lost", std::make_exception_ptr(ConnectionToUsbGatewayLostException("unplugged")), BusFailure::gatewayLost},
      {"gateway unavailable", std::make_exception_ptr(UsbGatewayUnavailableException()), BusFailure::gatewayUnavailable},
      {"general USB", std::make_exception_ptr(GeneralUsbDeviceCommunicationException::forQvErrorCode(17)),
       BusFailure::generalUsb},
      {"invalid CRC", std::make_exception_ptr(InvalidCrcException("bad check bytes")), BusFailure::invalidCrc},
      {"device lost", std::make_exception_ptr(ConnectionToDeviceLostException("silent")), BusFailure::deviceLost},
      {"collision", std::make_exception_ptr(BusCollisionException()), BusFailure::collision},
      {"another USB failure", std::make_exception_ptr(InfofieldCommunicationException()), BusFailure::otherDevice},
      {"another device failure", std::make_exception_ptr(NfcTagLostException("gone")), BusFailure::otherDevice},
      {"not a device failure", std::make_exception_ptr(std::runtime_error("disk full")), BusFailure::foreign},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyBusFailure(c.failure), c.expected) << c.name;
}

// The stored cause decides: an InvalidCrcException gives true, while no cause at all and a
// BusCollisionException as the cause both give false.
TEST(BusFailures, ADeviceLostAfterGarbledAnswersIsCausedByTheCrc) {
  const auto crc = std::make_exception_ptr(InvalidCrcException("bad check bytes"));
  EXPECT_TRUE(isCausedByInvalidCrc(ConnectionToDeviceLostException("silent", crc)));
  EXPECT_FALSE(isCausedByInvalidCrc(ConnectionToDeviceLostException("silent")));
  EXPECT_FALSE(isCausedByInvalidCrc(
      ConnectionToDeviceLostException("silent", std::make_exception_ptr(BusCollisionException()))));
}

}  // namespace
}  // namespace halvex::usb
