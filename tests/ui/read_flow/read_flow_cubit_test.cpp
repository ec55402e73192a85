/*
 * Drives the read flow's states against a simulated USB bus and checks where it ends, without
 * widgets. A flow test puts a device on the bus, opens the gateway, creates a cubit and then runs
 * the event loop until the flow has ended. Creating the cubit is enough to start a read;
 * cancelling and retrying are calls on it. The order matters: device and gateway come before the
 * cubit, and the cubit is closed before the test ends. The later tests cover the error log and the
 * comparison of a connected with an expected device.
 */
#include <gtest/gtest.h>

#include "application/initializer/configure_services.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "cloud_communication/initializer/configure_services.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/initializer/configure_services.h"
#include "infrastructure/initializer/configure_services.h"
#include "shared/assets/assets_directory.h"
#include "shared/initializer/configure_services.h"
#include "ui/initializer/configure_services.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "support/error_log_locator.h"
#include "support/temp_home.h"
#include "support/usb_flow_fixture.h"
#include "ui/read_flow/read_flow_cubit.h"

namespace halvex::ui {
namespace {

// The names of the states a flow went through, in order.
std::string nameOf(const ReadFlowState& s) {
  // The cancelling flag is part of the name, so a test can see a cancel take effect while the
  // state type stays the same.
  if (const auto* r = std::get_if<ReadyToRead>(&s)) return r->isCancelling ? "ReadyToRead(cancelling)" : "ReadyToRead";
  if (const auto* r = std::get_if<Reading>(&s)) return r->isCancelling ? "Reading(cancelling)" : "Reading";
  if (std::holds_alternative<ReadSuccess>(s)) return "ReadSuccess";
  if (std::holds_alternative<ReadError>(s)) return "ReadError";
  // Whatever is not matched above counts as paused; a further alternative in ReadFlowState would
  // get this name too until it has its own line.
  return "ReadPaused";
}

class ReadFlowCubitTest : public test::UsbFlowOnSimulator {
protected:
  // Creates the flow and begins the record of its states. A second call in the same test appends
  // to that record and moves the subscription to the new cubit.
  std::shared_ptr<ReadFlowCubit> start(ReadFlowParameters parameters = {}) {
    auto cubit = ReadFlowCubit::create(servicesFor(handler->deviceConnector()), std::move(parameters));
    // The state right after creation is noted by hand, because the listener is attached only
    // afterwards.
    seen.push_back(nameOf(cubit->state()));
    subscription = cubit->stream().listen([this](const ReadFlowState& s) { seen.push_back(nameOf(s)); });
    return cubit;
  }
  // Tests wait for any of the three endings and check afterwards which one it was, so a wrong
  // ending is reported as such and not as a timeout.
  bool ended(const ReadFlowCubit& cubit) const {
    return std::holds_alternative<ReadSuccess>(cubit.state()) || std::holds_alternative<ReadError>(cubit.state()) ||
           std::holds_alternative<ReadPaused>(cubit.state());
  }

  std::vector<std::string> seen;
  // Declared after seen and so destroyed before it, while the vector its listener writes into
  // still exists.
  Subscription subscription;
};

TEST_F(ReadFlowCubitTest, ReadsTheSelectedDeviceAndEndsInSuccessWithItsValues) {
  addDevice(serialA(), {{"SetPoint", NumberPropertyValue{4321}}});
  ASSERT_TRUE(openGateway());
  auto cubit = start();
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));

  // This points into the cubit's own state, so it holds only as long as the state does not change;
  // its uses all come before close().
  const auto* success = std::get_if<ReadSuccess>(&cubit->state());
  ASSERT_TRUE(success) << seen.back();
  EXPECT_EQ(success->device->metadata()->serialNumber(), serialA());
  const auto setPoint = *success->device->deviceProfile()->getDevicePropertyByName("SetPoint");
  EXPECT_EQ(success->configuration.getValue(setPoint), DevicePropertyValue(NumberPropertyValue{4321}));
  EXPECT_EQ(seen.back(), "ReadSuccess");
  EXPECT_GE(haptics->successes, 1);
  cubit->close();
}

TEST_F(ReadFlowCubitTest, AnotherDeviceThanExpectedFailsTheCheckNamingTheExpectedSerialNumberAndIsNotRead) {
  addDevice(serialB());
  ASSERT_TRUE(openGateway());
  // Serial number A is expected while B sits on the bus, so the check has to fail.
  auto expected = std::make_shared<DeviceMetadata>("ACT-Compact 24", serialA(), true, DeviceProfileOrigin::assets);
  ReadFlowParameters parameters;
  parameters.workflow = "MID_ACTIVATION";
  int reads = 0;
  // Takes the place of the flow's own read and counts its calls, so a read that got past the check
  // would show in the count.
  parameters.customRead = [&reads](std::shared_ptr<DeviceConnector>, HalvexDevicePtr)
      -> QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> {
    ++reads;
    co_return Result<DeviceConfiguration, DeviceCommunicationError>::error(generalDeviceFailure());
  };
  // The shared pointer is captured by value, so the expected metadata lives as long as the
  // callback. The error carries the expected number, here A, and not the one found.
  parameters.isReadAllowed = [expected](std::shared_ptr<DeviceServices>,
                                        HalvexDevicePtr connected) -> QCoro::Task<Result<bool, DeviceCommunicationError>> {
    const auto& metadata = *connected->metadata();
    if (!(metadata.serialNumber() == expected->serialNumber())) {
      co_return Result<bool, DeviceCommunicationError>::error(
          DeviceCommunicationError::of(DeviceWrongSerialNumberException(expected->serialNumber().toString())));
    }
    co_return Result<bool, DeviceCommunicationError>::success(true);
  };
  auto cubit = start(std::move(parameters));
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));

  const auto* failed = std::get_if<ReadError>(&cubit->state());
  ASSERT_TRUE(failed) << seen.back();
  // The pointer form of dynamic_cast gives null for another exception type, so the next assertion
  // fails in place of a thrown bad_cast.
  const auto* wrong = dynamic_cast<const DeviceWrongSerialNumberException*>(&failed->exception.exception());
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->expectedSerialNumber(), serialA().toString());
  // Zero calls show that the check runs before the read and stops it.
  EXPECT_EQ(reads, 0);
  cubit->close();
}

TEST_F(ReadFlowCubitTest, CancelShowsCancellingAtOnceThenPausesAndLaterFailuresLeaveThePause) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  auto cubit = start();
  // Cancels right after creation: after a longer wait the flow could already be in success, with
  // nothing left to cancel.
  test::runTask(cubit->onCancel());
  // The device may have answered already: either page shows the cancelling button at once.
  EXPECT_NE(nameOf(cubit->state()).find("(cancelling)"), std::string::npos) << nameOf(cubit->state());
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
  EXPECT_TRUE(std::holds_alternative<ReadPaused>(cubit->state())) << seen.back();

  // Retry reads again from the start.
  fireAndForget(cubit->onRead());
  // No events have run since the call, so the flow must leave the pause within onRead() itself,
  // before any answer from the device.
  EXPECT_FALSE(ended(*cubit)) << nameOf(cubit->state());
  ASSERT_TRUE(test::processEventsUntil([&] { return std::holds_alternative<ReadSuccess>(cubit->state()); }));
  cubit->close();
}

TEST_F(ReadFlowCubitTest, AnUnpluggedGatewayEndsInAnErrorThatOffersOnlySwitchingTheConverter) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  // Unplugged only after it was opened, so the flow meets a lost connection and not a gateway that
  // never opened.
  bus.unplug();
  auto cubit = start();
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
  const auto* failed = std::get_if<ReadError>(&cubit->state());
  ASSERT_TRUE(failed) << seen.back();
  EXPECT_TRUE(failed->exception.is<usb::ConnectionToUsbGatewayLostException>()) << failed->exception.toString();
  cubit->close();
}

TEST_F(ReadFlowCubitTest, AFailedReadOffersTheErrorLogOnlyWhenTheDebugOptionAsksAndAPauseNever) {
  test::TempHome home;
  test::ErrorLogLocator errorLog;
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  // The log is asked for here, so the zero calls below come from the cancel and not from an option
  // that is off.
  errorLog.setShowLogOnErrors(true);
  {
    auto cubit = start();
    test::runTask(cubit->onCancel());
    ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
    cubit->close();
  }
  EXPECT_EQ(errorLog.calls(), 0) << "a cancelled read is no failure";

  bus.unplug();
  // The failing flow is passed as a callable that builds a fresh cubit each time, so it can be run
  // more than once.
  errorLog.expectShownOnlyWhenAsked([&] {
    auto cubit = start();
    ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
    EXPECT_TRUE(std::holds_alternative<ReadError>(cubit->state())) << seen.back();
    cubit->close();
  });
}

// The program's flows take their services from the locator the start-up builds: a failed read
// there shows the program's error log when the debug option asks for it.
TEST_F(ReadFlowCubitTest, AFlowOfTheProgramsLocatorShowsTheProgramsErrorLog) {
  test::TempHome home;
  setAssetsDirectoryOverride(std::filesystem::path(HALVEX_SOURCE_DIR) / "assets");
  ioc::ServiceCollection collection;
  for (const auto& table : {application::configureServices, cloud::configureServices,
                            device_communication::configureServices, infrastructure::configureServices,
                            ui::configureServices, shared::configureServices})
    table(collection);
  // This and the assets override above are process-wide; both are taken back at the end so that
  // later tests do not see them.
  ioc::setServiceLocator(collection.buildServiceLocator());
  auto locator = ioc::serviceLocator();
  auto debug = locator->get<settings::DebugSettingsService>();
  test::runTask(debug->setDebugMode(true));
  test::runTask(debug->setLogToFiles(true));
  test::runTask(debug->setShowLogOnErrors(true));
  std::vector<ErrorLogData> shown;
  // Listening starts before the flow does, so the log of its failure cannot be missed.
  Subscription shownLogs =
      locator->get<ErrorLogHandler>()->errorLogStream().listen([&](const ErrorLogData& d) { shown.push_back(d); });

  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  bus.unplug();
  {
    // Does not use start(): the services come from the locator built above and not from the
    // fixture, and that wiring is what is tested.
    auto cubit = ReadFlowCubit::create(DeviceFlowServices::fromLocator(handler->deviceConnector()), {});
    ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
    EXPECT_TRUE(std::holds_alternative<ReadError>(cubit->state()));
    // The error state and the log arrive separately, so the log gets a wait of its own.
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown.empty(); }, std::chrono::seconds(10)))
        << "the failed read does not reach the program's error log";
    cubit->close();
  }
  ASSERT_EQ(shown.size(), 1u);
  // With start position 0, rfind can match only at the front, so a result of 0 means the path
  // begins with the temporary home.
  EXPECT_EQ(shown[0].path.rfind(home.dataHome().string(), 0), 0u) << "the program's log file: " << shown[0].path;
  shownLogs.cancel();
  ioc::setServiceLocator(nullptr);
  setAssetsDirectoryOverride(std::nullopt);
}

TEST(IsReadAllowedFunctions, TheSameDeviceInTheSamePowerStateIsAllowed) {
  // Little more than its metadata is usable: the profile is null and the UI profile, read and
  // write throw, so a check that went further would fail the test.
  struct Device final : HalvexDevice {
    DeviceMetadataPtr m;
    explicit Device(DeviceMetadataPtr metadata) : m(std::move(metadata)) {}
    DeviceProfilePtr deviceProfile() const override { return nullptr; }
    const UiProfile& uiProfile() const override { throw std::logic_error("unused"); }
    DeviceMetadataPtr metadata() const override { return m; }
    PhysicalChannel physicalChannel() const override { return PhysicalChannel::servicePlug; }
    QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty>) override { throw std::logic_error("unused"); }
    QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap) override { throw std::logic_error("unused"); }
  };
  auto device = [](SerialNumber serial, bool powered) {
    return std::make_shared<Device>(std::make_shared<DeviceMetadata>("T", serial, powered, DeviceProfileOrigin::assets));
  };
  const SerialNumber a(1, 2, 3, 4, 5, 6, 7, 8), b(9, 2, 3, 4, 5, 6, 7, 8);
  // In the second row both serial number and power state differ, yet the wrong serial number is
  // expected: it takes precedence when both are off.
  const struct {
    const char* what;
    HalvexDevicePtr connected, expected;
    const char* outcome;
  } cases[] = {
      {"same", device(a, true), device(a, true), "allowed"},
      {"other serial", device(b, true), device(a, false), "wrong serial"},
      {"other power", device(a, false), device(a, true), "wrong power"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = test::runTask(IsReadAllowedFunctions::checkSerialNumberAndPowerState(c.connected, c.expected));
    // A success response must also hold true to count as allowed. What is not recognised stays
    // "?", which matches no row.
    std::string outcome = result.successResponse() && *result.successResponse() ? "allowed" : "?";
    if (result.errorResponse() && result.errorResponse()->is<DeviceWrongSerialNumberException>()) {
      outcome = "wrong serial";
      EXPECT_EQ(dynamic_cast<const DeviceWrongSerialNumberException&>(result.errorResponse()->exception()).expectedSerialNumber(),
                a.toString());
    }
    if (result.errorResponse() && result.errorResponse()->is<DeviceWrongPowerStateException>()) outcome = "wrong power";
    EXPECT_EQ(outcome, c.outcome);
  }
}

}  // namespace
}  // namespace halvex::ui
