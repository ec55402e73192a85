/*
 * Runs the USB gateway handler and the device connector against a simulated bus instead of real
 * hardware. The handler cases build a connector on the simulator's slave path, then look at the
 * gateway, speed and published connectors that result. The connector cases open the channel
 * themselves, connect to a simulated device or queue requests, and close again. Coroutines are
 * driven to their end through the event loop helpers, so opening, connecting and closing happen
 * strictly one after the other.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "simulated_bus_actuator.h"
#include "support/event_loop.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

// Holds the bus, the handler and a log of the connectors it published. Member order matters: the
// subscription needs the handler and writes to the list, so it is declared last and destroyed
// first. The listener captures this, so a Line must stay where it was built.
struct Line {
  qvbus::Simulator bus;
  std::vector<std::shared_ptr<UsbDeviceConnector>> published;
  UsbDeviceConnectorHandler handler{
      [](UsbGateway gateway, std::function<void()> onClosed) {
        return std::make_shared<UsbDeviceConnector>(
            std::make_shared<YknSerialChannelWrapper>(std::move(gateway)),
            UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(),
                                             UiProfileRepositoryImpl::deliveredOnly(), makeConnectionStateListener(),
                                             nullptr},
            std::move(onClosed));
      },
      nullptr};
  Subscription subscription = handler.deviceConnectorStream().listen(
      [this](const std::shared_ptr<UsbDeviceConnector>& c) { published.push_back(c); });
  UsbGateway gateway() const { return UsbGateway{bus.slavePath(), "YKN", "sim"}; }
  // The destructor body runs before any member is destroyed, so the handler closes while the bus,
  // the list and the subscription still exist.
  ~Line() { test::runTask(handler.close()); }
};

TEST(UsbDeviceConnectorHandler, OpensTheGatewayAndReadsItsFirmwareVersion) {
  Line line;
  line.bus.addDevice(busCode(AddressMode::pp)).onCommand(QvOpCode::getFirmware, [](qvbus::Device&, const qvbus::Bytes& p) {
    // The firmware query is expected to carry exactly one parameter byte, 2.
    EXPECT_EQ(p, qvbus::Bytes{2});
    // Bytes 1 and 5 become "01.05", and the last two, 0x000C = 12, become "0012". The leading 0x21
    // does not show up in the version text.
    return qvbus::Answer::ok({0x21, 1, 5, 0x00, 0x0C});
  });
  auto built = test::runTask(line.handler.build(line.gateway()));
  ASSERT_TRUE(built.isSuccess());
  ASSERT_TRUE(line.handler.selectedGateway());
  EXPECT_EQ(line.handler.selectedGateway()->firmwareVersion, "01.05-0012");
  EXPECT_TRUE(line.handler.isOpen());
  EXPECT_EQ((*built.successResponse())->wrapper()->baudRate(), BaudRate::cbr_38400);
  ASSERT_FALSE(line.published.empty());
  EXPECT_EQ(line.published.back(), *built.successResponse());

  test::runTask(line.handler.close());
  EXPECT_FALSE(line.handler.isOpen());
  EXPECT_EQ(line.handler.deviceConnector(), nullptr);
  // Closing also publishes a null connector, so listeners learn that the old one is gone.
  EXPECT_EQ(line.published.back(), nullptr);
  EXPECT_TRUE(line.handler.selectedGateway()) << "closing keeps the gateway";
  // Only switching drops the remembered gateway; the close above left it selected.
  test::runTask(line.handler.switchGateway());
  EXPECT_FALSE(line.handler.selectedGateway());
}

TEST(UsbDeviceConnectorHandler, AGatewayThatDoesNotAnswerStillGetsItsSpeedBack) {
  Line line;  // nobody answers the firmware query
  auto built = test::runTask(line.handler.build(line.gateway()));
  ASSERT_TRUE(built.isSuccess());
  // A missing firmware answer is no reason to refuse the gateway: the build succeeds and the
  // version falls back to "N/A".
  EXPECT_EQ(line.handler.selectedGateway()->firmwareVersion, "N/A");
  // The speed must end at the same 38400 baud as after an answered query, so the time-out path may
  // not skip setting it.
  EXPECT_EQ((*built.successResponse())->wrapper()->baudRate(), BaudRate::cbr_38400);
  EXPECT_EQ(line.bus.received().size(), 1u) << "one attempt only";
}

TEST(UsbDeviceConnectorHandler, AnErrorAnswerToTheFirmwareQueryStillOpensTheGateway) {
  Line line;
  line.bus.addDevice(busCode(AddressMode::pp)).onCommand(QvOpCode::getFirmware, [](qvbus::Device&, const qvbus::Bytes&) {
    // Unlike silence, this is a real reply from the bus, yet it must lead to the same "N/A" and an
    // open gateway.
    return qvbus::Answer::error(11);  // unknown command
  });
  auto built = test::runTask(line.handler.build(line.gateway()));
  ASSERT_TRUE(built.isSuccess());
  EXPECT_EQ(line.handler.selectedGateway()->firmwareVersion, "N/A");
  EXPECT_TRUE(line.handler.isOpen());
}

TEST(UsbDeviceConnectorHandler, AGatewayHeldByAnotherProgramIsUnavailable) {
  Line line;
  // An flock lock belongs to the open file description, so this second open of the path conflicts
  // with the handler's own lock even though both are in one process.
  const int holder = ::open(line.bus.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  // LOCK_NB makes a failure show at once instead of blocking the test. The descriptor stays open
  // until the build has finished, because closing it releases the lock.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  auto built = test::runTask(line.handler.build(line.gateway()));
  ::close(holder);
  ASSERT_TRUE(built.isError());
  EXPECT_TRUE(built.errorResponse()->is<UsbGatewayUnavailableException>()) << built.errorResponse()->toString();
  EXPECT_EQ(line.handler.deviceConnector(), nullptr);
  // A failed build must leave nothing behind: neither a connector nor a selected gateway.
  EXPECT_FALSE(line.handler.selectedGateway());
}

TEST(UsbDeviceConnector, TellsTheServicePlugFromTheBusCable) {
  qvbus::Simulator bus;
  test::SimulatedBusActuator::install(bus, busCode(AddressMode::qv_3));
  auto connector = std::make_shared<UsbDeviceConnector>(
      std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"}),
      UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(),
                                       UiProfileRepositoryImpl::deliveredOnly(), makeConnectionStateListener(), nullptr},
      [] {});
  test::runTask(connector->open());
  // The address is set before connecting so that the connector goes to qv_3, where the actuator
  // was installed.
  connector->setQvDevice(QvDevice{AddressMode::qv_3, "", "", false, BaudRate::cbr_38400});
  auto device = test::runTask(connector->connect());
  EXPECT_EQ(device->physicalChannel(), PhysicalChannel::r4);
  EXPECT_EQ(std::dynamic_pointer_cast<UsbHalvexDevice>(device)->addressMode(), AddressMode::qv_3);
  test::runTask(connector->close());

  qvbus::Simulator unknown;
  // This device is added without install(), so it has none of the actuator's pools or handlers
  // from which a profile could be found.
  unknown.addDevice(busCode(AddressMode::pp));  // answers nothing it does not know
  auto other = std::make_shared<UsbDeviceConnector>(
      std::make_shared<YknSerialChannelWrapper>(UsbGateway{unknown.slavePath(), "YKN", "sim"}),
      UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(),
                                       UiProfileRepositoryImpl::deliveredOnly(), makeConnectionStateListener(), nullptr},
      [] {});
  test::runTask(other->open());
  EXPECT_THROW(test::runTask(other->connect()), NoMatchingDeviceProfileException);
  test::runTask(other->close());
}

// Turns the outcome of a request into two flags, so a test can start it without awaiting it and
// without an exception escaping. The flags are references and must outlive the coroutine. The task
// is taken by value, which keeps it alive in the coroutine frame.
QCoro::Task<void> recordFailure(QCoro::Task<QvResponse> task, bool& failed, bool& done) {
  try {
    co_await std::move(task);
  } catch (...) {
    failed = true;
  }
  // Set on success and on failure alike, and after failed, so whoever sees done can rely on failed
  // being final.
  done = true;
}

TEST(UsbDeviceConnector, ClosingFailsTheRequestsStillQueued) {
  qvbus::Simulator bus;  // nobody answers: the first request waits for its time-out
  auto connector = std::make_shared<UsbDeviceConnector>(
      std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"}),
      UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(),
                                       UiProfileRepositoryImpl::deliveredOnly(), makeConnectionStateListener(), nullptr},
      [] {});
  test::runTask(connector->open());
  bool firstFailed = false, firstDone = false, secondFailed = false, secondDone = false;
  const QvRequest request{AddressMode::qv_1, PredefinedQvOperations::getSeriesNo(), {}};
  // QCoro tasks start running when called, so both requests are under way before close() is
  // reached. Keeping them in variables leaves them pending while the test goes on.
  auto first = recordFailure(connector->client()->invoke(request, 1), firstFailed, firstDone);
  auto second = recordFailure(connector->client()->invoke(request, 1), secondFailed, secondDone);
  test::runTask(connector->close());
  // The two coroutines may resume only after close() has returned, so the event loop is turned
  // until both have reported.
  ASSERT_TRUE(test::processEventsUntil([&] { return firstDone && secondDone; }));
  EXPECT_TRUE(secondFailed) << "a queued request must not wait for a closed gateway";
}

}  // namespace
}  // namespace halvex::usb
