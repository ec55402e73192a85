/*
 * Checks how bus addresses are given to devices, looked up and taken back, using a simulated bus
 * with devices on it. The handler picks the bus speed from a setting and works through an
 * addresser that talks to the fake bus. Its results hold either a success value or an error, which
 * the tests unpack and compare with the state of the devices and the recorded traffic. An address
 * is handed out after a look at who answers there, and the device is looked for at its new address
 * afterwards. A lost gateway also closes the connection.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/fake_bus.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "support/event_loop.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using test::FakeBus;

// With the default of false the handler runs the bus at 1200 baud, the rate that add gives its
// devices.
struct FakeSpeed : BusSpeedSetting {
  bool enable9600 = false;
  QCoro::Task<bool> getEnable9600Baud() override { co_return enable9600; }
};
struct FakeCloser : UsbConnectionCloser {
  int closes = 0;
  QCoro::Task<void> close() override {
    ++closes;
    co_return;
  }
};

// Serial numbers made here differ in one block only, so the argument is enough to tell devices
// apart.
SerialNumber serial(int block2) { return SerialNumber(2, 11, 22, 0, block2, 0, 33, 44); }

// Holds a complete setup for one test. The declaration order matters: handler and addresser are
// built from the members above them. The fake bus is passed to the addresser twice, as it fills
// both roles.
struct Line {
  std::shared_ptr<FakeBus> bus = std::make_shared<FakeBus>();
  std::shared_ptr<FakeSpeed> speed = std::make_shared<FakeSpeed>();
  std::shared_ptr<FakeCloser> closer = std::make_shared<FakeCloser>();
  QvBusAddresserHandlerImpl handler{speed, closer};
  std::shared_ptr<QvBusAddresser> addresser = std::make_shared<QvBusAddresserImpl>(bus, bus);
  // Starting at a rate the handler does not choose makes its speed change visible.
  Line() { bus->rate = BaudRate::cbr_38400; }
  // Returns the stored device itself, so a test can go on to set flags such as garbled.
  FakeBus::Device& add(int block2, AddressMode at, std::string type = "VAV") {
    bus->devices.push_back({serial(block2), std::move(type), at, BaudRate::cbr_1200});
    return bus->devices.back();
  }
};

// Rethrows the stored error to recover its concrete type and returns a copy. With any other
// outcome it throws, since there is no E to hand back.
template <typename E, typename R>
E errorOf(const R& result) {
  EXPECT_TRUE(result.isError());
  try {
    result.errorResponse()->rethrow();
  } catch (const E& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected " << e.what();
  }
  throw std::logic_error("wrong error");
}

TEST(QvBusAddresserHandler, RefusesAddressesOutsideQv1ToQv16WithoutTraffic) {
  for (auto address : {AddressMode::pp, AddressMode::ppx, AddressMode::reservedQv_17, AddressMode::broadcast}) {
    Line line;
    auto e = errorOf<GeneralDeviceCommunicationException>(
        test::runTask(line.handler.setAddress(address, line.addresser, serial(1))));
    EXPECT_EQ(*e.message(), "Address " + toString(address) + " is not supported only QV1 to QV16 are allowed");
    EXPECT_TRUE(line.bus->requests.empty());
    // The speed must stay untouched too, so the range check has to come before any work on the
    // bus.
    EXPECT_TRUE(line.bus->speedChanges.empty());
  }
}

// The three steps share one line and build on each other: the lookup needs the address set before
// it, and the removal needs the device still there.
TEST(QvBusAddresserHandler, GivesAFreeAddressFindsTheDeviceThereAndTakesItBack) {
  Line line;
  line.add(5, AddressMode::pp, "VAV-Compact");
  auto set = test::runTask(line.handler.setAddress(AddressMode::qv_7, line.addresser, serial(5)));
  ASSERT_TRUE(set.isSuccess());
  EXPECT_EQ(set.successResponse()->name, "VAV-Compact");
  EXPECT_EQ(line.bus->devices[0].address, AddressMode::qv_7);
  // Several requests go out, but the rate is switched once, from 38400 to 1200.
  EXPECT_EQ(line.bus->speedChanges, std::vector<BaudRate>{BaudRate::cbr_1200});
  EXPECT_EQ(line.bus->countOf(QvOpCode::setQvAddress), 1u);

  auto found = test::runTask(line.handler.getDevice(AddressMode::qv_7, line.addresser));
  ASSERT_TRUE(found.isSuccess());
  EXPECT_EQ(*found.successResponse(),
            (QvDevice{AddressMode::qv_7, "VAV-Compact", serial(5).toString(), false, BaudRate::cbr_1200}));

  auto back = test::runTask(line.handler.deAddress(line.addresser, serial(5), AddressMode::qv_7));
  ASSERT_TRUE(back.isSuccess());
  EXPECT_EQ(line.bus->devices[0].address, AddressMode::pp);
}

TEST(QvBusAddresserHandler, ADeviceThatHasTheAddressAlreadyIsNotSentTheCommand) {
  Line line;
  line.add(5, AddressMode::qv_2, "Sensor");
  auto set = test::runTask(line.handler.setAddress(AddressMode::qv_2, line.addresser, serial(5)));
  ASSERT_TRUE(set.isSuccess());
  EXPECT_EQ(set.successResponse()->name, "Sensor");
  // The device found at the address has the wanted serial number, so the call succeeds without a
  // write.
  EXPECT_EQ(line.bus->countOf(QvOpCode::setQvAddress), 0u);
}

TEST(QvBusAddresserHandler, AnOccupiedAddressIsRefusedAndNothingIsSent) {
  Line line;
  line.add(5, AddressMode::pp);
  line.add(6, AddressMode::qv_2);
  auto e = errorOf<QvAddressAlreadyOccupiedException>(
      test::runTask(line.handler.setAddress(AddressMode::qv_2, line.addresser, serial(5))));
  EXPECT_EQ(*e.message(), "Address AddressMode.qv_2 is already in use by another device with Serial Number " +
                              serial(6).toString());
  // The exception carries the serial number of the device in the way, not of the one to be
  // addressed.
  EXPECT_EQ(e.serialNumber(), serial(6));
  EXPECT_EQ(line.bus->countOf(QvOpCode::setQvAddress), 0u);
}

// An unreadable answer still proves that somebody is there. Taking it for silence would put two
// devices on one address.
TEST(QvBusAddresserHandler, AGarbledAnswerMeansTheAddressIsOccupiedNeverFree) {
  Line line;
  line.add(5, AddressMode::pp);
  line.add(6, AddressMode::qv_3).garbled = true;
  auto e = errorOf<QvAddressAlreadyOccupiedException>(
      test::runTask(line.handler.setAddress(AddressMode::qv_3, line.addresser, serial(5))));
  EXPECT_EQ(e.address(), AddressMode::qv_3);
  // The answer could not be read, so the exception has no serial number to name.
  EXPECT_FALSE(e.serialNumber());
  EXPECT_EQ(line.bus->countOf(QvOpCode::setQvAddress), 0u);
  EXPECT_EQ(line.bus->devices[0].address, AddressMode::pp);
}

TEST(QvBusAddresserHandler, UnverifiedAddressIsReportedAsNotSet) {
  Line line;  // nobody with this serial number on the line: the assignment reaches no device
  // A device with another serial number does not take the address, so nobody answers at qv_4 when
  // the handler checks the result.
  line.bus->devices.push_back({serial(8), "X", AddressMode::ppx, BaudRate::cbr_1200});
  auto e = errorOf<ConnectionToDeviceLostException>(
      test::runTask(line.handler.setAddress(AddressMode::qv_4, line.addresser, serial(5))));
  EXPECT_EQ(*e.message(), "Qv Device Address verification failed");
}

TEST(QvBusAddresserHandler, GetDeviceReportsEmptyAddressesAndCollisions) {
  Line line;
  line.speed->enable9600 = true;
  auto empty = test::runTask(line.handler.getDevice(AddressMode::qv_1, line.addresser));
  ASSERT_TRUE(empty.isSuccess());
  // An address where nobody answers is a success without a value, not an error.
  EXPECT_FALSE(empty.successResponse()->has_value());
  EXPECT_EQ(line.bus->rate, BaudRate::cbr_9600);
  // Added directly because add fixes the rate at 1200 and sets no fifth field; with that field
  // true, the lookup ends in a collision.
  line.bus->devices.push_back({serial(1), "A", AddressMode::qv_1, BaudRate::cbr_9600, true});
  auto e = errorOf<BusCollisionException>(test::runTask(line.handler.getDevice(AddressMode::qv_1, line.addresser)));
  EXPECT_EQ(*e.message(), "Bus collision detected");
}

// The device must be seen at its current address first. With nobody there the handler gives up
// before sending the address command.
TEST(QvBusAddresserHandler, DeAddressingStopsWhenNobodyAnswersAtTheCurrentAddress) {
  Line line;
  auto e = errorOf<ConnectionToDeviceLostException>(
      test::runTask(line.handler.deAddress(line.addresser, serial(5), AddressMode::qv_3)));
  EXPECT_EQ(*e.message(), "Unable to verify device on bus. Abort deaddressing QV3.");
  EXPECT_EQ(line.bus->countOf(QvOpCode::setQvAddress), 0u);
}

TEST(QvBusAddresserHandler, NextPpxDeviceGetsTheAddress) {
  Line line;
  line.add(9, AddressMode::ppx, "Next");
  auto r = test::runTask(line.handler.setNextPPXAddress(AddressMode::qv_12, line.addresser));
  ASSERT_TRUE(r.isSuccess());
  // There are two layers here: the call succeeded, and a device was found.
  ASSERT_TRUE(r.successResponse()->has_value());
  EXPECT_EQ((*r.successResponse())->name, "Next");
  EXPECT_EQ(line.bus->devices[0].address, AddressMode::qv_12);
  // The one device has moved to qv_12, so the second call finds nobody at ppx and returns an empty
  // value.
  auto none = test::runTask(line.handler.setNextPPXAddress(AddressMode::qv_13, line.addresser));
  ASSERT_TRUE(none.isSuccess());
  EXPECT_FALSE(none.successResponse()->has_value()) << "nobody at ppx";
}

TEST(QvBusAddresserHandler, ALostGatewayClosesTheConnectionAndNamesTheOperation) {
  struct Case {
    const char* message;
    // Reduced to a bool because the operations return different result types.
    std::function<bool(Line&)> run;
  };
  const std::vector<Case> cases{
      {"ConnectionToUsbGatewayLostException in setAddress",
       [](Line& l) { return test::runTask(l.handler.setAddress(AddressMode::qv_1, l.addresser, serial(2))).isError(); }},
      {"ConnectionToUsbGatewayLostException in getDevice",
       [](Line& l) { return test::runTask(l.handler.getDevice(AddressMode::qv_2, l.addresser)).isError(); }},
      {"ConnectionToUsbGatewayLostException",
       [](Line& l) { return test::runTask(l.handler.setNextPPXAddress(AddressMode::qv_2, l.addresser)).isError(); }},
  };
  for (const auto& c : cases) {
    Line line;
    line.add(1, AddressMode::qv_1);
    line.add(2, AddressMode::qv_2);
    line.add(3, AddressMode::ppx);
    // Set on a new line for each operation, so the count of one close belongs to that operation
    // alone.
    line.bus->failure = std::make_exception_ptr(ConnectionToUsbGatewayLostException());
    EXPECT_TRUE(c.run(line));
    EXPECT_EQ(line.closer->closes, 1) << c.message;
  }
  Line line;
  line.bus->failure = std::make_exception_ptr(ConnectionToUsbGatewayLostException());
  line.add(1, AddressMode::qv_1);
  auto e = errorOf<ConnectionToUsbGatewayLostException>(
      test::runTask(line.handler.setAddress(AddressMode::qv_1, line.addresser, serial(1))));
  // The handler adds the name of the operation to the message, while the exception keeps its type.
  EXPECT_EQ(*e.message(), "ConnectionToUsbGatewayLostException in setAddress");
}

}  // namespace
}  // namespace halvex::usb
