#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "application/device_connection/connection_holders.h"
#include "device_communication/device/device_services.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "device_communication/device/simulation/simulated_device_connector.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::runTask;

// Loads a real profile from the source tree, so the tests depend on the delivered XML. A profile
// that does not load throws here and stops the test at once, before a null profile can reach a
// device.
DeviceProfilePtr deliveredProfile(const std::string& name) {
  std::ifstream in(std::string(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles/") + name + ".xml");
  std::stringstream text;
  text << in.rdbuf();
  auto profile = loadDeviceProfileFromText(name, text.str(), DeviceProfileOrigin::assets);
  if (!profile) throw std::runtime_error(name + " did not load");
  return std::make_shared<const DeviceProfile>(std::move(*profile));
}

// The link of a simulated device, with failures to order.
class SimulatedConnector final : public DeviceConnector {
public:
  // The profile is shared by every device this connector creates; each successful connect makes a
  // new SimulatedDevice from it.
  explicit SimulatedConnector(DeviceProfilePtr profile) : profile_(std::move(profile)) {}

  QCoro::Task<HalvexDevicePtr> connect() override {
    // The call is noted before the failure is thrown, so a failed attempt also appears in the
    // list.
    calls.push_back("connect");
    if (failConnect) throw NfcTagLostException("tag gone");
    co_return std::make_shared<SimulatedDevice>(profile_, true, PhysicalChannel::servicePlug, [] { UiProfile::Fields f; f.name = "demo"; return UiProfile(f); }());
  }
  QCoro::Task<void> disconnect() override {
    calls.push_back("disconnect");
    if (failDisconnect) throw BleGatewayDisconnectedException("gateway gone");
    co_return;
  }
  // Translates every failure into a CRC failure, so tests can tell the reported one.
  QCoro::Task<DeviceCommunicationError> onException(DeviceCommunicationError error) override {
    // Keeps the original type name in the call list, because the returned error no longer shows
    // it.
    calls.push_back("onException " + error.exception().typeName());
    co_return DeviceCommunicationError::of(InvalidCrcException("translated"));
  }
  HalvexDeviceTransferType transferType() const override { return HalvexDeviceTransferType::nfc; }
  QCoro::Task<void> onAfterRead() override {
    calls.push_back("onAfterRead");
    co_return;
  }
  QCoro::Task<void> onAfterWrite(bool flag) override {
    calls.push_back(std::string("onAfterWrite ") + (flag ? "true" : "false"));
    co_return;
  }

  // One list for all the calls, so a test can check their order across connecting, behaviours and
  // disconnecting.
  std::vector<std::string> calls;
  // Both switches may be changed between calls, which lets one test fail a connect and then
  // succeed with the same connector.
  bool failConnect = false;
  bool failDisconnect = false;

private:
  DeviceProfilePtr profile_;
};

// One submitted event of either outcome, cut down to the fields the tests compare. For a success
// the error type stays empty.
struct RecordedEvent {
  bool success;
  HalvexDeviceOperation operation;
  std::optional<CorrelationId> correlationId;
  bool hasMetadata;
  std::optional<std::string> context;
  std::string errorType;
};

// Keeps successful and failed operations in one list in the order they were submitted. The other
// kinds of report are accepted and dropped, so they never count as events.
class RecordingLogSearch final : public cloud::LogSearchEventsService {
public:
  QCoro::Task<void> submitLogs(std::vector<logging::LogEvent>, std::optional<CorrelationId>) override { co_return; }
  QCoro::Task<void> submitAppCrashed(std::optional<CorrelationId>, const UnrecoverableError&, std::string) override { co_return; }
  QCoro::Task<void> submitRenderingError(std::optional<CorrelationId>, const RenderingError&, std::string) override { co_return; }
  QCoro::Task<void> submitRuntimeError(std::optional<CorrelationId>, const UncategorizedError&, std::string) override { co_return; }
  QCoro::Task<void> submitSuccessfulOperation(std::optional<std::string> context, std::optional<CorrelationId> correlationId,
                                              DeviceMetadataPtr metadata, HalvexDeviceOperation operation, std::chrono::milliseconds,
                                              std::optional<std::chrono::system_clock::time_point>,
                                              HalvexDeviceTransferType transferType) override {
    // The type must come from the connector, whose transferType is nfc, and not from the
    // connection type, which the fixture sets to simulation.
    EXPECT_EQ(transferType, HalvexDeviceTransferType::nfc);
    events.push_back({true, operation, correlationId, metadata != nullptr, context, ""});
    co_return;
  }
  QCoro::Task<void> submitFailedOperation(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                                          std::exception_ptr exception, HalvexDeviceOperation operation, std::chrono::milliseconds,
                                          std::optional<std::chrono::system_clock::time_point>, std::string,
                                          HalvexDeviceTransferType, std::optional<std::string> context) override {
    // Only the name of the exception type is kept, which is enough to tell the translated error
    // from the original one.
    events.push_back({false, operation, correlationId, metadata != nullptr, context, thrownTypeName(exception)});
    co_return;
  }
  std::vector<RecordedEvent> events;
};

class RecordingDeviceData final : public DeviceDataService {
public:
  QCoro::Task<void> publishDeviceData(DeviceConfiguration configuration) override {
    // Stores the number of values per call, so the length of the list is the number of
    // publications.
    published.push_back(configuration.propertyToValue().size());
    co_return;
  }
  std::vector<size_t> published;
};

class CountingWakelock final : public WakelockService {
public:
  // The conditional picks the counter and the increment applies to it. Equal counts mean that each
  // request to stay awake was matched by a release.
  void requestWakelock(bool enable) override { (enable ? on : off)++; }
  int on = 0, off = 0;
};

// Fails after the device work itself has succeeded, either as a device failure that must be
// translated or as a plain exception that must pass through.
class ThrowingBehavior final : public OnAfterCommunicationBehavior {
public:
  explicit ThrowingBehavior(bool deviceFailure) : deviceFailure_(deviceFailure) {}
  QCoro::Task<void> execute() override {
    if (deviceFailure_) throw NfcTagLostException("lost during clean-up");
    throw std::runtime_error("programming fault");
    // Never reached, but it makes this function a coroutine, so the exceptions travel inside the
    // returned task and surface when that task is awaited.
    co_return;
  }

private:
  bool deviceFailure_;
};

// Describes a data point that exists in the app only. Without a default value the services have to
// supply one for its type.
DeviceProperty notOnDevice(std::string name, PropertyType type, std::optional<DevicePropertyValue> defaultValue = std::nullopt) {
  return {.name = std::move(name), .type = type, .propertyAccessMode = PropertyAccessMode::notOnDevice, .defaultValue = defaultValue};
}

class DeviceServicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Must be set before the first operation, since the debug data reports this type along with
    // the device.
    connectionType->setConnectionType(ConnectionType::simulation);
    debugData->deviceInfoStream().listen([this](const std::optional<DebugDeviceInfo>& i) { deviceInfos.push_back(i); });
    debugData->durationStream().listen([this](const DurationRecord& r) { durations.push_back(r); });
  }

  // Each call leaves one connect entry in the call list and one wakelock pair, which the counts in
  // the tests include.
  std::shared_ptr<HalvexDevice> connect() {
    auto result = runTask(services.connectToDevice());
    EXPECT_TRUE(result.isSuccess());
    return *result.successResponse();
  }
  std::shared_ptr<SimulatedDevice> simulated(const HalvexDevicePtr& device) { return std::dynamic_pointer_cast<SimulatedDevice>(device); }

  // Members are built in the order they are declared. The connector needs the profile, the debug
  // data needs the connection type, and the services need nearly all of them, so this order must
  // be kept.
  DeviceProfilePtr profile = deliveredProfile("PROFILE_DDV_01_000001");
  std::shared_ptr<SimulatedConnector> connector = std::make_shared<SimulatedConnector>(profile);
  std::shared_ptr<RecordingLogSearch> logSearch = std::make_shared<RecordingLogSearch>();
  std::shared_ptr<RecordingDeviceData> deviceData = std::make_shared<RecordingDeviceData>();
  std::shared_ptr<CountingWakelock> wakelock = std::make_shared<CountingWakelock>();
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::shared_ptr<DebugDataServiceImpl> debugData = std::make_shared<DebugDataServiceImpl>(connectionType);
  std::shared_ptr<test::RecordingLogger> logger = std::make_shared<test::RecordingLogger>("DeviceServices");
  DeviceServices services{{connector, logSearch, deviceData, wakelock, debugData, nullptr, logger}};
  std::vector<std::optional<DebugDeviceInfo>> deviceInfos;
  std::vector<DurationRecord> durations;
};

TEST_F(DeviceServicesTest, SimulatedDeviceConnectsReadsWritesAndDisconnects) {
  auto device = connect();
  ASSERT_TRUE(simulated(device));
  // The device reports nfc although the connector built it with servicePlug. The channel given at
  // construction appears in the configuration it returns, as checked after the read.
  EXPECT_EQ(device->physicalChannel(), PhysicalChannel::nfc);
  EXPECT_NE(logger->all().find("Successfully created device gateway HalvexDevice{physicalChannel: nfc"), std::string::npos);
  EXPECT_NE(logger->all().find("Connection to device took "), std::string::npos);

  // The empty property list asks for all the values the device holds, not for none.
  auto read = runTask(services.readConfiguration(device, {std::make_shared<DisconnectAfterReadBehavior>(connector)}, {},
                                                 {.correlationId = CorrelationId("CORVAN:read-1"), .workflow = "READ"}));
  ASSERT_TRUE(read.isSuccess());
  const auto& configuration = *read.successResponse();
  ASSERT_FALSE(configuration.propertyToValue().empty());
  EXPECT_EQ(configuration.physicalChannel(), PhysicalChannel::servicePlug);
  EXPECT_EQ(deviceData->published, std::vector<size_t>{configuration.propertyToValue().size()});
  ASSERT_EQ(deviceInfos.size(), 1u);
  ASSERT_TRUE(deviceInfos[0].has_value());
  EXPECT_EQ(deviceInfos[0]->connectionType, ConnectionType::simulation);
  ASSERT_EQ(durations.size(), 1u);
  // The duration record counts the values that were returned, which an empty request list could
  // not tell.
  EXPECT_EQ(durations[0].numberOfDataPoints, static_cast<int>(configuration.propertyToValue().size()));

  // Write a new value to the first number the device holds, then read it back.
  std::optional<DeviceProperty> target;
  // Takes the first number in the map's order, so the test does not depend on the name of a data
  // point in the delivered profile.
  for (const auto& [property, value] : configuration.propertyToValue())
    if (std::holds_alternative<NumberPropertyValue>(value) && !target) target = property;
  ASSERT_TRUE(target);
  auto written = runTask(services.writeConfiguration(std::nullopt, device, {{*target, NumberPropertyValue{7}}},
                                                     {std::make_shared<DisconnectAfterWriteBehavior>(connector, true)}, "WRITE"));
  ASSERT_TRUE(written.isSuccess());
  // A write returns the values it wrote, here the single changed one, and not the whole
  // configuration.
  EXPECT_EQ(*written.successResponse(), (PropertyToValueMap{{*target, NumberPropertyValue{7}}}));
  // Reads with the log search suppressed, so that this check of the device leaves no event behind.
  auto reread = runTask(services.readConfiguration(device, {}, {*target}, {.isWriteFlow = true, .suppressLogSearchEvent = true}));
  EXPECT_EQ(reread.successResponse()->getValue(*target), DevicePropertyValue(NumberPropertyValue{7}));

  runTask(services.disconnectFromDevice());
  EXPECT_NE(logger->all().find("Successfully disconnected from the device"), std::string::npos);

  // The two behaviours reach the connector as onAfterRead and onAfterWrite, the latter with its
  // flag. The disconnect entry comes from the explicit call alone.
  EXPECT_EQ(connector->calls, (std::vector<std::string>{"connect", "onAfterRead", "onAfterWrite true", "disconnect"}));
  // Connecting and disconnecting add no success events, and the read-back was suppressed, which
  // leaves the read and the write.
  ASSERT_EQ(logSearch->events.size(), 2u);
  EXPECT_TRUE(logSearch->events[0].success);
  EXPECT_EQ(logSearch->events[0].operation, HalvexDeviceOperation::read);
  EXPECT_EQ(logSearch->events[0].correlationId, CorrelationId("CORVAN:read-1"));
  EXPECT_EQ(logSearch->events[0].context, "READ");
  EXPECT_TRUE(logSearch->events[1].success);
  EXPECT_EQ(logSearch->events[1].operation, HalvexDeviceOperation::write);
  // A write without a correlation id is recorded without one; nothing is made up for it.
  EXPECT_EQ(logSearch->events[1].correlationId, std::nullopt);
  // The suppressed write-flow read published nothing and made no duration record; the write made one.
  EXPECT_EQ(deviceData->published.size(), 1u);
  ASSERT_EQ(durations.size(), 2u);
  EXPECT_EQ(durations[1].workflow, "WRITE");
  // Connecting, reading, writing and reading back make one pair each, and the disconnect adds
  // none.
  EXPECT_EQ(wakelock->on, 4);
  EXPECT_EQ(wakelock->off, 4);
}

// Every read is an operation of its own for the log search. The write-flow flag only leaves out
// the duration record (the manufacturing read still publishes the device's data); only the write
// flow's reads around its write publish nothing, since the write publishes what it wrote.
TEST_F(DeviceServicesTest, WhichReadsPublishAndMakeADurationRecord) {
  struct Case {
    const char* name;
    ReadOptions options;
    bool publishes;
    bool durationRecord;
  };
  const Case cases[] = {
      {"plain read", {}, true, true},
      {"write-flow flag (manufacturing read)", {.isWriteFlow = true}, true, false},
      {"write flow's read-back", {.isWriteFlow = true, .publishedByWrite = true}, false, false},
  };
  auto device = connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One device serves all the cases, so the recorders are emptied each time and the counts below
    // belong to a single read.
    deviceData->published.clear();
    durations.clear();
    logSearch->events.clear();
    // The table is constant, so the correlation id goes into a copy of the options.
    ReadOptions options = c.options;
    options.correlationId = CorrelationId("CORVAN:write-1");
    auto read = runTask(services.readConfiguration(device, {}, {}, options));
    ASSERT_TRUE(read.isSuccess());
    EXPECT_EQ(deviceData->published.size(), c.publishes ? 1u : 0u);
    EXPECT_EQ(durations.size(), c.durationRecord ? 1u : 0u);
    ASSERT_EQ(logSearch->events.size(), 1u);
    EXPECT_TRUE(logSearch->events[0].success);
    EXPECT_EQ(logSearch->events[0].operation, HalvexDeviceOperation::read);
  }
}

TEST_F(DeviceServicesTest, ReadWithoutCorrelationIdRecordsTheConfigurationsOwn) {
  auto device = connect();
  auto read = runTask(services.readConfiguration(device, {}, {}));
  ASSERT_EQ(logSearch->events.size(), 1u);
  // Unlike a write, a read without an id falls back on the one its configuration carries, so the
  // event can still be matched to the data.
  EXPECT_EQ(logSearch->events[0].correlationId, read.successResponse()->correlationId());
}

TEST_F(DeviceServicesTest, ValuesOfDataPointsNotOnTheDeviceAreTheirDefaults) {
  auto device = connect();
  // Without a default, both number types give 2.0, and text and serial points both give a text
  // value. For the serial point this means a StringPropertyValue and not a
  // SerialNumberPropertyValue. The last point shows that a default of its own, 5, takes
  // precedence.
  const auto plainNumber = notOnDevice("LocalCounter", PropertyType::integer);
  const auto plainReal = notOnDevice("LocalReal", PropertyType::real);
  const auto plainText = notOnDevice("LocalNote", PropertyType::string);
  const auto plainSerial = notOnDevice("LocalSerial", PropertyType::serial);
  const auto withDefault = notOnDevice("LocalMode", PropertyType::integer, NumberPropertyValue{5});
  auto read = runTask(services.readConfiguration(device, {}, {plainNumber, plainReal, plainText, plainSerial, withDefault}));
  ASSERT_TRUE(read.isSuccess());
  const auto& c = *read.successResponse();
  EXPECT_EQ(c.getValue(plainNumber), DevicePropertyValue(NumberPropertyValue{2.0}));
  EXPECT_EQ(c.getValue(plainReal), DevicePropertyValue(NumberPropertyValue{2.0}));
  EXPECT_EQ(c.getValue(plainText), DevicePropertyValue(StringPropertyValue{""}));
  EXPECT_EQ(c.getValue(plainSerial), DevicePropertyValue(StringPropertyValue{""}));
  EXPECT_EQ(c.getValue(withDefault), DevicePropertyValue(NumberPropertyValue{5}));
  // The device's own configuration and what was published stay without them.
  EXPECT_FALSE(simulated(device)->configuration().getValue(plainNumber));
  EXPECT_EQ(deviceData->published, std::vector<size_t>{simulated(device)->configuration().propertyToValue().size()});
}

TEST_F(DeviceServicesTest, WritingOnlyDataPointsNotOnTheDeviceWritesNothing) {
  auto device = connect();
  const PropertyToValueMap values{{notOnDevice("LocalNote", PropertyType::string), StringPropertyValue{"x"}}};
  // A copy taken before the write, to compare with the device afterwards.
  auto before = simulated(device)->configuration().propertyToValue();
  auto written = runTask(services.writeConfiguration(CorrelationId("CORVAN:w"), device, values,
                                                     {std::make_shared<DisconnectAfterWriteBehavior>(connector, false)}, std::nullopt));
  ASSERT_TRUE(written.isSuccess());
  // The caller gets its values back as written, although nothing went over the link.
  EXPECT_EQ(*written.successResponse(), values);
  EXPECT_EQ(simulated(device)->configuration().propertyToValue(), before);
  EXPECT_TRUE(logSearch->events.empty());
  EXPECT_TRUE(durations.empty());
  // The write behaviour is skipped too; otherwise an onAfterWrite entry would follow the connect.
  EXPECT_EQ(connector->calls, std::vector<std::string>{"connect"});
  // The wakelock is still taken and released for the write, which gives two pairs together with
  // the connect.
  EXPECT_EQ(wakelock->on, 2);
  EXPECT_EQ(wakelock->off, 2);
}

TEST_F(DeviceServicesTest, LinkFailuresBecomeTheConnectorsTranslatedErrors) {
  // Connect: the failure event gets a fresh id and no metadata.
  connector->failConnect = true;
  auto connected = runTask(services.connectToDevice(std::nullopt, "COMMISSIONING"));
  ASSERT_TRUE(connected.isError());
  // The link threw NfcTagLostException, so finding a CRC failure proves that the result went
  // through onException.
  EXPECT_TRUE(connected.errorResponse()->is<InvalidCrcException>());
  ASSERT_EQ(logSearch->events.size(), 1u);
  EXPECT_FALSE(logSearch->events[0].success);
  // No id was passed to the connect, yet the event has one with the usual prefix, so it was
  // created for the failure.
  EXPECT_EQ(logSearch->events[0].correlationId->value().rfind("CORVAN:", 0), 0u);
  EXPECT_FALSE(logSearch->events[0].hasMetadata);
  EXPECT_EQ(logSearch->events[0].context, "COMMISSIONING");
  EXPECT_EQ(logSearch->events[0].errorType, "InvalidCrcException");
  // The log names the original exception, while the event and the result carry the translated one.
  // Both are needed to trace a failure back to its cause.
  EXPECT_EQ(logger->texts(logging::LogLevel::error).at(0).rfind("Creating device gateway failed with NfcTagLostException", 0), 0u);

  // A device failure in a behaviour after a good read: an error, recorded even when suppressed,
  // without a correlation id when none was given.
  connector->failConnect = false;
  auto device = connect();
  auto read = runTask(services.readConfiguration(device, {std::make_shared<ThrowingBehavior>(true)}, {},
                                                 {.suppressLogSearchEvent = true}));
  ASSERT_TRUE(read.isError());
  EXPECT_EQ(read.errorResponse()->exception().message(), "translated");
  // The first event is still the one from the failed connect; the successful connect in between
  // added nothing.
  ASSERT_EQ(logSearch->events.size(), 2u);
  EXPECT_FALSE(logSearch->events[1].success);
  EXPECT_EQ(logSearch->events[1].operation, HalvexDeviceOperation::read);
  EXPECT_EQ(logSearch->events[1].correlationId, std::nullopt);
  // The device is known by now, so its metadata goes with the event, unlike in the failed connect.
  EXPECT_TRUE(logSearch->events[1].hasMetadata);
  // A failing behaviour turns the whole read into an error, and nothing is published even though
  // the values had been read.
  EXPECT_TRUE(deviceData->published.empty());
  EXPECT_EQ(connector->calls.back(), "onException NfcTagLostException");
}

TEST_F(DeviceServicesTest, OtherExceptionsPassThroughAfterTheWakelockAndTimingLog) {
  auto device = connect();
  // Drops the lines of the connect, so the check on error lines covers the read alone.
  logger->clear();
  EXPECT_THROW(runTask(services.readConfiguration(device, {std::make_shared<ThrowingBehavior>(false)}, {})), std::runtime_error);
  // The wakelock must be released on this path as well, or the screen would stay on after an
  // unexpected exception.
  EXPECT_EQ(wakelock->on, wakelock->off);
  // Only device failures become events; a programming fault is left to the caller and is not
  // logged as an error here either.
  EXPECT_TRUE(logSearch->events.empty());
  EXPECT_TRUE(logger->texts(logging::LogLevel::error).empty());
}

TEST_F(DeviceServicesTest, FailedDisconnectIsLoggedAndSwallowed) {
  connector->failDisconnect = true;
  EXPECT_NO_THROW(runTask(services.disconnectFromDevice()));
  auto errors = logger->texts(logging::LogLevel::error);
  ASSERT_EQ(errors.size(), 1u);
  // The log line starts with the exception the link threw, since callers get no result that could
  // tell them about it.
  EXPECT_EQ(errors[0].rfind("Disconnecting from the device failed with BleGatewayDisconnectedException", 0), 0u);
}

// Demo mode as the picker sets it up: the kind is simulation, the device comes from the delivered
// profile, and the flows drive it through DeviceServices with the simulated link.
TEST(SimulatedDeviceConnectorTest, DemoModeRoundTripThroughDeviceServices) {
  auto profile = deliveredProfile("PROFILE_DDV_01_000001");
  auto states = makeConnectionStateListener();
  std::vector<ConnectionState> seen;
  // The listener is attached before connecting, because the connected state is announced during
  // the connect. Keeping the returned subscription in a variable holds it until the end of the
  // test.
  auto sub = states->connectionStateStream().listen([&](ConnectionState s) { seen.push_back(s); });
  // The false is the powered flag, and it appears again in the metadata after connecting.
  auto device = std::make_shared<SimulatedDevice>(profile, false, PhysicalChannel::servicePlug, [] { UiProfile::Fields f; f.name = "PROFILE_DDV_01_000001"; return UiProfile(f); }());
  auto connector = std::make_shared<SimulatedDeviceConnector>(device, states);
  auto logSearch = std::make_shared<RecordingLogSearch>();
  auto wakelock = std::make_shared<CountingWakelock>();
  auto connectionType = makeConnectionTypeService();
  connectionType->setConnectionType(ConnectionType::simulation);
  DeviceServices services({connector, logSearch, std::make_shared<RecordingDeviceData>(), wakelock,
                           std::make_shared<DebugDataServiceImpl>(connectionType), nullptr, std::make_shared<test::RecordingLogger>()});

  auto connected = runTask(services.connectToDevice());
  ASSERT_TRUE(connected.isSuccess());
  // This connector hands out the very device it was given, so changes made through the services
  // can be checked on the local pointer.
  EXPECT_EQ(*connected.successResponse(), device);
  EXPECT_EQ(seen, std::vector<ConnectionState>{ConnectionState::connected});
  EXPECT_FALSE(device->metadata()->isPowered());

  auto read = runTask(services.readConfiguration(device, {std::make_shared<DisconnectAfterReadBehavior>(connector)}, {}));
  ASSERT_TRUE(read.isSuccess());
  // Kept as a separate value, so that the later write cannot change what the loop below walks
  // over.
  const auto values = read.successResponse()->propertyToValue();
  EXPECT_EQ(values, device->configuration().propertyToValue());
  // A changed value of the first data point that holds a number or a text.
  std::optional<PropertyToValueMap::Entry> change;
  // The loop stops at the top of the round after a match. A value holds one alternative, so at
  // most one of the two conditions applies per round. Adding 1 makes sure that a number really
  // changes.
  for (const auto& [property, value] : values) {
    if (change) break;
    if (auto* n = std::get_if<NumberPropertyValue>(&value)) change.emplace(property, NumberPropertyValue{n->value + 1});
    if (std::holds_alternative<StringPropertyValue>(value)) change.emplace(property, StringPropertyValue{"Demo"});
  }
  ASSERT_TRUE(change);
  auto written = runTask(services.writeConfiguration(std::nullopt, device, {{change->first, change->second}}, {}, std::nullopt));
  ASSERT_TRUE(written.isSuccess());
  // Asks the device itself and not the write result, which shows that the value arrived there.
  EXPECT_EQ(device->configuration().getValue(change->first), change->second);
  runTask(services.disconnectFromDevice());
  ASSERT_FALSE(logSearch->events.empty());
  // The list was checked to be non-empty first, since this loop would pass on an empty one without
  // testing anything.
  for (const auto& e : logSearch->events) EXPECT_TRUE(e.success);
  EXPECT_EQ(wakelock->on, wakelock->off);
}

TEST(DurationRecordTest, PerDataPointRounding) {
  using std::chrono::milliseconds;
  struct Case {
    int count;
    milliseconds duration;
    int64_t perPoint;
  };
  // The quotient is rounded to the nearest whole number with halves going up: 10 / 4 = 2.5 gives
  // 3, 6 / 4 = 1.5 gives 2, and 10 / 3 gives 3. A time above zero counts as at least 1 per point,
  // so 300 / 1000 = 0.3 gives 1. With no points the result is 0, which avoids a division by zero.
  for (const auto& c : std::vector<Case>{{1000, milliseconds(300), 1}, {0, milliseconds(300), 0}, {4, milliseconds(0), 0},
                                         {4, milliseconds(10), 3}, {4, milliseconds(6), 2}, {3, milliseconds(10), 3}}) {
    EXPECT_EQ(makeDurationRecord(c.count, c.duration, std::nullopt).msPerDataPoint, c.perPoint) << c.count << "/" << c.duration.count();
  }
}

}  // namespace
}  // namespace halvex
