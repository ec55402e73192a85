/*
 * Runs the write flow cubit against simulated devices on a bus and checks its end state, what the
 * device then holds and what the flow publishes. A test adds a device, opens the gateway, reads
 * the device into a configuration and hands that with its changes to the flow. It then turns the
 * event loop until the flow ends or the test's own condition holds. Reading has to come first,
 * because the flow compares the device it meets with the one in that configuration. The fixture
 * collects states, log texts and published configurations for the whole test.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "support/debug_settings_on_file.h"
#include "support/error_log_locator.h"
#include "support/recording_logger.h"
#include "support/settings_fixture.h"
#include "support/usb_flow_fixture.h"
#include "ui/write_flow/write_flow_cubit.h"

namespace halvex::ui {
namespace {

// Turns a state into a short name for the recorded list and for failure messages. Whatever is not
// matched above the last line is called WritePaused, so a state type added to the variant needs
// its own line here or it will be reported wrongly.
std::string nameOf(const WriteFlowState& s) {
  if (const auto* r = std::get_if<ReadyToWrite>(&s)) return r->isCancelling ? "ReadyToWrite(cancelling)" : "ReadyToWrite";
  if (const auto* w = std::get_if<Writing>(&s)) return w->isCancelling ? "Writing(cancelling)" : "Writing";
  if (std::holds_alternative<WriteSuccess>(s)) return "WriteSuccess";
  if (std::holds_alternative<WriteError>(s)) return "WriteError";
  return "WritePaused";
}

// Gives nullopt when no property has that name, so the tests use it both to compare a value and to
// check that a property is present or left out. An empty result never equals an expected value, so
// a missing property fails such a comparison.
std::optional<DevicePropertyValue> valueNamed(const DeviceConfiguration& configuration, const std::string& name) {
  for (const auto& [p, v] : configuration.propertyToValue())
    if (p.name == name) return v;
  return std::nullopt;
}

WriteFlowParameters writing(HalvexDevicePtr device, DeviceConfiguration configuration, PropertyToValueMap changes) {
  return WriteFlowParameters(std::move(device), std::move(configuration), std::move(changes));
}

// A device read first through the device services, then written by the flow.
class WriteFlowCubitTest : public test::SettingsFixture, public test::UsbFlowRig {
protected:
  void SetUp() override { buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); }); }

  // Reads the device at the selected address as the read flow left it.
  std::pair<HalvexDevicePtr, DeviceConfiguration> readDevice() {
    // The services are made anew on each call around the handler's current connector, and the
    // device is connected again. A call after a write therefore shows what the device holds now,
    // and a call after a swap reaches the new device.
    auto services = servicesFor(handler->deviceConnector());
    auto connected = test::runTask(services.deviceServices->connectToDevice());
    // Throws instead of using ASSERT, which needs a function returning void. The exception still
    // fails the test and carries the error's text.
    if (!connected.successResponse()) throw std::runtime_error(connected.errorResponse()->toString());
    auto device = *connected.successResponse();
    // Asks for every property of the profile, so the configuration also holds values that a test
    // never changes. The publishing checks rely on this to tell written values from merely read
    // ones.
    auto read = test::runTask(services.deviceServices->readConfiguration(device, {}, device->deviceProfile()->properties()));
    if (!read.successResponse()) throw std::runtime_error(read.errorResponse()->toString());
    return {device, *read.successResponse()};
  }

  // The name must exist in the device's profile, since the lookup is dereferenced unchecked.
  PropertyToValueMap change(const HalvexDevicePtr& device, const std::string& name, double value) {
    PropertyToValueMap changes;
    changes.set(*device->deviceProfile()->getDevicePropertyByName(name), NumberPropertyValue{value});
    return changes;
  }

  // Can be called more than once in a test. Each call makes a new cubit and replaces the
  // subscription, while seen and flowPublished keep growing.
  std::shared_ptr<WriteFlowCubit> start(WriteFlowParameters parameters) {
    auto services = servicesFor(handler->deviceConnector());
    services.debugSettings = test::debugSettingsOnFile();
    // Only what the flow itself publishes (the device services publish every read as well).
    services.deviceData = flowPublished;
    auto cubit = WriteFlowCubit::create(services, std::move(parameters), log);
    // Records the state at creation by hand before listening, so seen has at least one entry and
    // seen.back() in the failure messages is valid even if nothing is emitted.
    seen.push_back(nameOf(cubit->state()));
    subscription = cubit->stream().listen([this](const WriteFlowState& s) { seen.push_back(nameOf(s)); });
    return cubit;
  }
  // Success, error and pause all count as an end, so a wait on this stops on an unexpected outcome
  // too instead of running into its timeout. Each test must then check which end it got.
  static bool ended(const WriteFlowCubit& cubit) {
    return std::holds_alternative<WriteSuccess>(cubit.state()) || std::holds_alternative<WriteError>(cubit.state()) ||
           std::holds_alternative<WritePaused>(cubit.state());
  }

  // Not cleared between flows, so its size counts the publications of all flows started in the
  // test.
  std::shared_ptr<test::RecordingDeviceData> flowPublished = std::make_shared<test::RecordingDeviceData>();
  std::shared_ptr<test::RecordingLogger> log = std::make_shared<test::RecordingLogger>("WriteFlowCubit");
  std::vector<std::string> seen;
  // Declared after seen, which its listener writes to through this, so it is destroyed first. Keep
  // that order.
  Subscription subscription;
};

TEST_F(WriteFlowCubitTest, WritesReadsBackMergesAndPublishesTheWrittenValuesWithTheIdentity) {
  auto deviceState = addDevice(serialA(), {{"SetPoint", NumberPropertyValue{4200}}});
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  auto cubit = start(writing(device, configuration, change(device, "SetPoint", 7350)));
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));

  const auto* success = std::get_if<WriteSuccess>(&cubit->state());
  ASSERT_TRUE(success) << seen.back();
  EXPECT_EQ(valueNamed(success->configuration, "SetPoint"), DevicePropertyValue(NumberPropertyValue{7350}));
  // Merging the read-back values must not give the configuration a new correlation id.
  EXPECT_EQ(success->configuration.correlationId(), configuration.correlationId());
  // Read back from the device, not only taken from the change.
  const auto again = readDevice().second;
  EXPECT_EQ(valueNamed(again, "SetPoint"), DevicePropertyValue(NumberPropertyValue{7350}));

  ASSERT_EQ(flowPublished->published.size(), 1u);
  const auto& published = flowPublished->published[0];
  EXPECT_EQ(valueNamed(published, "SetPoint"), DevicePropertyValue(NumberPropertyValue{7350}));
  // The published set is the change plus what identifies the device, not the whole configuration:
  // the serial number is added although it was not written, and the unchanged DeviceName stays
  // out.
  EXPECT_TRUE(valueNamed(published, "DeviceQvSerialNumber"));
  EXPECT_FALSE(valueNamed(published, "DeviceName"));
  EXPECT_EQ(published.metadata()->serialNumber(), serialA());
  cubit->close();
}

// The demo's heat meter at QV2 takes writes only after the bus login. A device made from its profile
// accepts the system's unlock value; one holding another value refuses the login, and the flow ends
// on the device's own error answer.
TEST_F(WriteFlowCubitTest, TheHeatMeterAtQv2TakesTheWriteAfterTheBusLoginWithTheSystemsUnlockValue) {
  for (const bool otherUnlockValue : {false, true}) {
    SCOPED_TRACE(otherUnlockValue ? "another unlock value" : "the delivered device");
    auto meter = addDeviceOf("PROFILE_DDV_03_000210", "Simulated heat meter", serialB(),
                             {{"ValvePosition", NumberPropertyValue{0}}}, usb::AddressMode::qv_2);
    bus.withDevice(usb::busCode(usb::AddressMode::qv_2), [&](qvbus::Device&) {
      meter->standard->loginRequired = true;
      // Any value works here as long as it differs from QvLoginValue::configured(), which the flow
      // sends in both rounds.
      if (otherUnlockValue) meter->standard->loginValue = {1, 2, 3, 4};
    });
    auto connector = openGateway(false);
    ASSERT_TRUE(connector);
    // The connector has to point at QV2 before readDevice connects through it.
    connector->setQvDevice(deviceAt(usb::AddressMode::qv_2));
    auto [device, configuration] = readDevice();
    EXPECT_EQ(device->metadata()->deviceType(), "Simulated heat meter") << "the type the bus list shows, not a fixed one";
    seen.clear();
    auto cubit = start(writing(device, configuration, change(device, "ValvePosition", 5550)));
    ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
    std::vector<qvbus::Bytes> logins;
    // Copies the logins out inside the callback, so the checks below work on their own list. A
    // refused login is recorded too, which lets both rounds check the value that was sent.
    bus.withDevice(usb::busCode(usb::AddressMode::qv_2), [&](qvbus::Device&) { logins = meter->standard->logins; });
    ASSERT_FALSE(logins.empty());
    const auto unlock = usb::QvLoginValue::configured();
    EXPECT_EQ(logins.front(), qvbus::Bytes(unlock.begin(), unlock.end()));
    if (!otherUnlockValue) {
      ASSERT_TRUE(std::holds_alternative<WriteSuccess>(cubit->state())) << seen.back();
      EXPECT_EQ(valueNamed(readDevice().second, "ValvePosition"), DevicePropertyValue(NumberPropertyValue{5550}));
    } else {
      const auto* failed = std::get_if<WriteError>(&cubit->state());
      ASSERT_TRUE(failed) << seen.back();
      const auto* refused = dynamic_cast<const usb::GeneralUsbDeviceCommunicationException*>(&failed->exception.exception());
      ASSERT_TRUE(refused) << failed->exception.toString();
      EXPECT_EQ(refused->errorCode(), usb::QvErrorCode::commandNotPermitted);
      // Reading works without a successful login, so the device can still be asked here. It holds
      // its starting value 0, not 5550, so the refused login kept the write out.
      EXPECT_EQ(valueNamed(readDevice().second, "ValvePosition"), DevicePropertyValue(NumberPropertyValue{0}));
    }
    cubit->close();
    // Closes the link so that the next round opens the gateway afresh for its own meter.
    test::runTask(handler->close());
  }
}

TEST_F(WriteFlowCubitTest, AnotherDeviceAtTheAddressFailsTheSerialNumberCheckAndNothingIsWrittenOrPublished) {
  addDevice(serialA(), {{"SetPoint", NumberPropertyValue{4200}}});
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  // The device at the address is swapped for another one.
  addDevice(serialB(), {{"SetPoint", NumberPropertyValue{1111}}});
  auto cubit = start(writing(device, configuration, change(device, "SetPoint", 7350)));
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));

  const auto* failed = std::get_if<WriteError>(&cubit->state());
  ASSERT_TRUE(failed) << seen.back();
  const auto* wrong = dynamic_cast<const DeviceWrongSerialNumberException*>(&failed->exception.exception());
  ASSERT_TRUE(wrong) << failed->exception.toString();
  // The expected number comes from the configuration read earlier, device A's, although device B
  // now answers at the address.
  EXPECT_EQ(wrong->expectedSerialNumber(), serialA().toString());
  EXPECT_EQ(valueNamed(readDevice().second, "SetPoint"), DevicePropertyValue(NumberPropertyValue{1111}));
  EXPECT_TRUE(flowPublished->published.empty());
  cubit->close();
}

TEST_F(WriteFlowCubitTest, IgnoringTheSerialNumberNeedsTheCallersCheckAndKeepsTheOtherDevicesIdentityOut) {
  addDevice(serialA(), {{"SetPoint", NumberPropertyValue{4200}}});
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  addDevice(serialB(), {{"SetPoint", NumberPropertyValue{1111}}});

  // Without a check of its own the caller cannot switch the serial number check off.
  WriteFlowParameters unchecked = writing(device, configuration, change(device, "SetPoint", 7350));
  // The flag alone changes nothing: with no isWriteAllowed set, the flow still ends in an error.
  unchecked.ignoreSerialNumber = true;
  auto refused = start(unchecked);
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*refused); }));
  EXPECT_TRUE(std::holds_alternative<WriteError>(refused->state())) << seen.back();
  refused->close();

  WriteFlowParameters vouched = unchecked;
  int checks = 0;
  // The captures live in the closure and not in the coroutine's frame, and checks is held by
  // reference. Both must outlive the flow, so the counter is declared outside and the cubit is
  // closed before the test returns.
  vouched.isWriteAllowed = [&checks](std::shared_ptr<DeviceServices>, HalvexDevicePtr)
      -> QCoro::Task<Result<bool, DeviceCommunicationError>> {
    ++checks;
    co_return Result<bool, DeviceCommunicationError>::success(true);
  };
  auto cubit = start(vouched);
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
  const auto* success = std::get_if<WriteSuccess>(&cubit->state());
  ASSERT_TRUE(success) << seen.back();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(success->configuration.metadata()->serialNumber(), serialA());  // the unchanged configuration
  EXPECT_EQ(valueNamed(readDevice().second, "SetPoint"), DevicePropertyValue(NumberPropertyValue{7350}));
  // One entry for two flows: the refused one published nothing. The published metadata is that of
  // device B, which took the write, while the success state above keeps device A's.
  ASSERT_EQ(flowPublished->published.size(), 1u);
  const auto& published = flowPublished->published[0];
  EXPECT_EQ(published.metadata()->serialNumber(), serialB());
  EXPECT_EQ(valueNamed(published, "SetPoint"), DevicePropertyValue(NumberPropertyValue{7350}));
  EXPECT_FALSE(valueNamed(published, "DeviceQvSerialNumber"));  // device A's, so not sent as B's
  cubit->close();
}

TEST_F(WriteFlowCubitTest, AMetAbortConditionCallsBackOnceAndWritesNothing) {
  addDevice(serialA(), {{"SetPoint", NumberPropertyValue{4200}}, {"ControlMode", NumberPropertyValue{2}}});
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  int aborted = 0;
  WriteFlowParameters parameters = writing(device, configuration, change(device, "SetPoint", 7350));
  // The device was set up with ControlMode 2 and the condition names 2, so it is met and the write
  // of 7350 must not happen.
  parameters.abortWriteCondition = AbortWriteCondition{*device->deviceProfile()->getDevicePropertyByName("ControlMode"),
                                                       NumberPropertyValue{2}, [&aborted] { ++aborted; }};
  auto cubit = start(parameters);
  // Waiting on ended alone would time out, because an aborted flow stays in Writing and the
  // callback is its only signal. An error still stops the wait and is reported on the next line.
  ASSERT_TRUE(test::processEventsUntil([&] { return aborted > 0 || ended(*cubit); })) << seen.back();
  if (const auto* failed = std::get_if<WriteError>(&cubit->state())) FAIL() << failed->exception.toString();
  // Lets events still queued run first, so a second callback or a late state change would show in
  // the checks below.
  test::drainEvents();
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(nameOf(cubit->state()), "Writing");
  EXPECT_EQ(valueNamed(readDevice().second, "SetPoint"), DevicePropertyValue(NumberPropertyValue{4200}));
  EXPECT_TRUE(flowPublished->published.empty());
  cubit->close();
}

TEST_F(WriteFlowCubitTest, WithoutReadBackTheSuccessCarriesTheWorkingConfigurationWithTheDevicesMetadata) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  WriteFlowParameters parameters = writing(device, configuration, change(device, "SetPoint", 900));
  parameters.skipReadAfterWrite = true;
  auto cubit = start(parameters);
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
  const auto* success = std::get_if<WriteSuccess>(&cubit->state());
  ASSERT_TRUE(success) << seen.back();
  EXPECT_EQ(valueNamed(success->configuration, "SetPoint"), DevicePropertyValue(NumberPropertyValue{900}));
  // Compares the metadata pointers: the success must carry the metadata object of the device the
  // flow connected to, not the one from the earlier read, though both name the same serial number.
  EXPECT_NE(success->configuration.metadata(), configuration.metadata());
  EXPECT_EQ(success->configuration.metadata()->serialNumber(), serialA());
  EXPECT_EQ(flowPublished->published.size(), 1u);
  cubit->close();
}

TEST_F(WriteFlowCubitTest, AFailedReadBackShowsItsErrorAndStillPublishesTheWriteOnce) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  WriteFlowParameters parameters = writing(device, configuration, change(device, "SetPoint", 900));
  // The write goes through; the gateway is gone before the read-back.
  parameters.customWrite = [this](std::shared_ptr<DeviceConnector>, HalvexDevicePtr)
      -> QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> {
    bus.unplug();
    // Reports success with an empty map and sends nothing to the device. The 900 checked at the
    // end can therefore only come from the requested changes.
    co_return Result<PropertyToValueMap, DeviceCommunicationError>::success(PropertyToValueMap{});
  };
  auto cubit = start(parameters);
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
  EXPECT_TRUE(std::holds_alternative<WriteError>(cubit->state())) << seen.back();
  // The error state may show before the publication is made, so this waits for it. Draining
  // afterwards gives a second publication the chance to appear before the count.
  ASSERT_TRUE(test::processEventsUntil([&] { return !flowPublished->published.empty(); }));
  test::drainEvents();
  EXPECT_EQ(flowPublished->published.size(), 1u);
  EXPECT_EQ(valueNamed(flowPublished->published[0], "SetPoint"), DevicePropertyValue(NumberPropertyValue{900}));
  cubit->close();
}

TEST_F(WriteFlowCubitTest, AFailedWriteOffersTheErrorLogOnlyWhenTheDebugOptionAsks) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  test::ErrorLogLocator errorLog;
  bus.unplug();
  // The init captures give the lambda its own copies of the structured bindings, and each run
  // starts a new cubit from them. An ASSERT that fails inside leaves only the lambda, not the
  // test.
  errorLog.expectShownOnlyWhenAsked([&, device = device, configuration = configuration] {
    auto cubit = start(writing(device, configuration, change(device, "SetPoint", 900)));
    ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
    EXPECT_TRUE(std::holds_alternative<WriteError>(cubit->state())) << seen.back();
    cubit->close();
  });
}

TEST_F(WriteFlowCubitTest, AWriteBlockedBeforeItStartsWaitsAndStartsWhenCommunicationIsAllowedAgain) {
  addDevice(serialA(), {{"SetPoint", NumberPropertyValue{4200}}});
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  communication->set(CommunicationState::blocked);
  auto cubit = start(writing(device, configuration, change(device, "SetPoint", 5000)));
  test::drainEvents();
  EXPECT_EQ(nameOf(cubit->state()), "ReadyToWrite");
  // Compares the whole list of debug texts, so the skip must be logged exactly once and with no
  // other debug line.
  EXPECT_EQ(log->texts(logging::LogLevel::debug), std::vector<std::string>{"Skipping write since communication is blocked."});

  // Nothing calls onWrite here: the change to allowed must itself start the waiting write.
  communication->set(CommunicationState::allowed);
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
  EXPECT_TRUE(std::holds_alternative<WriteSuccess>(cubit->state())) << seen.back();
  EXPECT_EQ(valueNamed(readDevice().second, "SetPoint"), DevicePropertyValue(NumberPropertyValue{5000}));
  cubit->close();
}

TEST_F(WriteFlowCubitTest, CancelPausesTheWriteAndRetryWritesAgain) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  auto [device, configuration] = readDevice();
  auto cubit = start(writing(device, configuration, change(device, "SetPoint", 5000)));
  test::runTask(cubit->onCancel());
  // Only the suffix is checked, since the cancel may meet the flow in ReadyToWrite or already in
  // Writing.
  EXPECT_NE(nameOf(cubit->state()).find("(cancelling)"), std::string::npos) << nameOf(cubit->state());
  ASSERT_TRUE(test::processEventsUntil([&] { return ended(*cubit); }));
  // The write is short: it may finish before the cancel reaches it, but it never fails.
  EXPECT_FALSE(std::holds_alternative<WriteError>(cubit->state())) << seen.back();
  fireAndForget(cubit->onWrite());
  // Waits for WriteSuccess itself, because a flow still in WritePaused from the cancel would
  // satisfy ended at once.
  ASSERT_TRUE(test::processEventsUntil([&] { return std::holds_alternative<WriteSuccess>(cubit->state()); }));
  cubit->close();
}

}  // namespace
}  // namespace halvex::ui
