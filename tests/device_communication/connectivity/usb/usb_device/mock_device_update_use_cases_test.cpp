/*
 * Checks two use cases that write trigger data points of a test device: one after a read, when a
 * check point reads zero, and one after a write, when a device has memory points reachable on the
 * bus. A fake batch stands in for the device, serving values from a table and recording every
 * call, while a recording logger captures the messages. Most cases come from tables that pair a
 * profile with the write and log lines expected. The last test runs both use cases for each
 * application kind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "device_communication/connectivity/usb/usb_device/mock_device_powered_update_use_case.h"
#include "device_communication/connectivity/usb/usb_device/mock_device_update_check_use_case.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex::usb {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Answers reads from a table of values and records every write; either can be made to fail.
class FakeBatch final : public QvBatchPropertyReading, public QvBatchPropertyWriter {
public:
  PropertyToValueMap values;
  std::vector<std::vector<std::string>> reads;
  std::vector<PropertyToValueMap> writes;
  bool failRead = false;
  bool failWrite = false;

  QCoro::Task<PropertyToValueMap> read(std::vector<DeviceProperty> properties) override {
    std::vector<std::string> names;
    for (const auto& p : properties) names.push_back(p.name);
    // The call is recorded before the failure is raised, so a failed read still appears in reads.
    reads.push_back(names);
    if (failRead) throw std::runtime_error("read failed");
    PropertyToValueMap out;
    // A property without an entry in values is left out of the result instead of getting a
    // default. This is how a device that gives no value is played.
    for (const auto& p : properties)
      if (auto v = values.get(p)) out.set(p, *v);
    co_return out;
  }
  QCoro::Task<void> write(PropertyToValueMap map) override {
    // Recorded before the throw as well, so writes counts attempts and not successes.
    writes.push_back(map);
    if (failWrite) throw std::runtime_error("write failed");
    co_return;
  }
};

// Builds a one-byte data point. By default it can be reached through the service plug and over the
// bus only; the two optional arguments change where it lives and whether the plug reaches it.
DeviceProperty point(const std::string& name, PropertyAccessMode place = PropertyAccessMode::qvTunnel,
                     AccessMode servicePlug = AccessMode::availableReadWrite) {
  DeviceProperty p;
  p.name = name;
  p.numberOfBytes = 1;
  p.poolId = 100;
  p.propertyAccessMode = place;
  // The middle entry belongs to the service plug. The two others stay unavailable, so no other
  // channel can make a point count by accident.
  p.qvBusAccessModes = {AccessMode::notAvailable, servicePlug, AccessMode::notAvailable};
  return p;
}

DeviceProfilePtr profileOf(std::vector<DeviceProperty> properties) {
  return std::make_shared<DeviceProfile>("PROFILE_TEST", std::move(properties), false, std::vector<BrokeredSlave>{},
                                         DeviceProfileOrigin::assets, DataProfile{"Test", "1.0"});
}

// Gives the write as "name=value", for example "MockFfRestoreUpdate=1.0". Any other number of
// writes or values yields a fixed sentence, so the comparison fails with a readable text.
std::string onlyWrite(const FakeBatch& batch) {
  // This check also guards the access to writes[0] and begin() below, which need one element each.
  if (batch.writes.size() != 1 || batch.writes[0].size() != 1) return "not one single write";
  const auto& [property, value] = *batch.writes[0].begin();
  return property.name + "=" + toString(value);
}

TEST(MockDeviceUpdateCheckUseCase, RestoresAnUpdateOnlyWhenTheCheckReadsZero) {
  struct Case {
    const char* what;
    std::optional<DevicePropertyValue> check;  // none: the device gives no value
    bool withRestore;
    const char* expectedWrite;  // nullptr: nothing written, and no wait for a restore
    bool pendingLogged;
  };
  // Number 0.0 and text "0.0" both trigger the restore, but text "0" does not. Without a restore
  // point a zero is still logged as pending, yet nothing is written.
  const Case cases[] = {
      {"number zero", NumberPropertyValue{0.0}, true, "MockFfRestoreUpdate=1.0", true},
      {"text 0.0", StringPropertyValue{"0.0"}, true, "MockFfRestoreUpdate=1.0", true},
      {"zero without a restore point", NumberPropertyValue{0.0}, false, nullptr, true},
      {"one", NumberPropertyValue{1.0}, true, nullptr, false},
      {"text 0", StringPropertyValue{"0"}, true, nullptr, false},
      {"no value", std::nullopt, true, nullptr, false},
  };
  for (const auto& c : cases) {
    std::vector<DeviceProperty> properties{point("Setpoint"), point("MockFfCheckUpdate")};
    // The restore point is added only on request, to tell a zero that can be acted on from one
    // that cannot.
    if (c.withRestore) properties.push_back(point("MockFfRestoreUpdate"));
    auto profile = profileOf(properties);
    FakeBatch batch;
    // For the "no value" case the table stays empty, so the read succeeds with an empty map.
    if (c.check) batch.values.set(point("MockFfCheckUpdate"), *c.check);
    auto logger = std::make_shared<test::RecordingLogger>();
    // The same batch serves as reader and writer, so one object holds the whole traffic of a run.
    MockDeviceUpdateCheckUseCase useCase(profile, batch, batch, logger, env::AppKind::dev);
    const auto start = Clock::now();
    test::runTask(useCase.execute());
    const auto took = Clock::now() - start;
    // Exactly one read with exactly one name: Setpoint is in the profile too, but must not be
    // fetched along with the check point.
    EXPECT_EQ(batch.reads, (std::vector<std::vector<std::string>>{{"MockFfCheckUpdate"}})) << c.what;
    if (c.expectedWrite) {
      EXPECT_EQ(onlyWrite(batch), c.expectedWrite) << c.what;
      // The log speaks of 300 ms. The bound is 10 ms lower, so a timer firing slightly early does
      // not fail the test, while a missing wait does.
      EXPECT_GE(took, milliseconds(290)) << c.what;
      EXPECT_EQ(logger->texts(logging::LogLevel::info),
                std::vector<std::string>{"Test device hook writes MockFfRestoreUpdate = 1.0"})
          << c.what;
    } else {
      EXPECT_TRUE(batch.writes.empty()) << c.what;
      EXPECT_TRUE(logger->texts(logging::LogLevel::info).empty()) << c.what;
    }
    // The whole list is compared, so an extra debug message fails the case just as a missing one
    // does.
    EXPECT_EQ(logger->texts(logging::LogLevel::debug),
              c.pendingLogged ? std::vector<std::string>{"MockCrcUpdateCheck is set to 0.0, trigger restore update and wait 300 ms"}
                              : std::vector<std::string>{})
        << c.what;
  }
}

TEST(MockDeviceUpdateCheckUseCase, DoesNothingWithoutTheCheckPointAndPassesFailuresOn) {
  FakeBatch batch;
  const auto logger = std::make_shared<test::RecordingLogger>();
  // The profile has a restore point but no check point. Without something to check, not even a
  // read may go out.
  MockDeviceUpdateCheckUseCase absent(profileOf({point("MockFfRestoreUpdate")}), batch, batch, logger, env::AppKind::dev);
  test::runTask(absent.execute());
  EXPECT_TRUE(batch.reads.empty());
  EXPECT_TRUE(batch.writes.empty());

  auto profile = profileOf({point("MockFfCheckUpdate"), point("MockFfRestoreUpdate")});
  // Zero would trigger the restore if it were read, so the empty write list below shows that the
  // failing read stopped the run.
  batch.values.set(point("MockFfCheckUpdate"), NumberPropertyValue{0.0});
  batch.failRead = true;
  MockDeviceUpdateCheckUseCase failingRead(profile, batch, batch, logger, env::AppKind::dev);
  EXPECT_THROW(test::runTask(failingRead.execute()), std::runtime_error);
  EXPECT_TRUE(batch.writes.empty());
  // Reading must work again here, or the run would end before it reached the write that is to
  // fail.
  batch.failRead = false;
  batch.failWrite = true;
  MockDeviceUpdateCheckUseCase failingWrite(profile, batch, batch, logger, env::AppKind::dev);
  EXPECT_THROW(test::runTask(failingWrite.execute()), std::runtime_error);
}

TEST(MockDevicePoweredUpdateUseCase, TriggersTheRestartOfADeviceWhoseBusPointsReachItsMemory) {
  // A point with access mode both is what makes the use case look for a trigger at all.
  const auto memory = point("ControlMode", PropertyAccessMode::both);
  const auto crc = point("MockCrcUpdateAndRestartTrigger");
  const auto validate = point("MockFfValidateAndRestart");
  struct Case {
    const char* what;
    std::vector<DeviceProperty> properties;
    const char* expectedWrite;  // nullptr: nothing written
  };
  // In the first case the validate trigger comes before the CRC one in the profile, so the CRC
  // trigger has to win by preference and not by position.
  const Case cases[] = {
      {"both triggers: the CRC one wins", {memory, validate, crc}, "MockCrcUpdateAndRestartTrigger=3.0"},
      {"only the validate trigger", {memory, validate}, "MockFfValidateAndRestart=3.0"},
      {"no trigger", {memory, point("Setpoint")}, nullptr},
  };
  // Logged as soon as such a point is found, so it is expected even in the case without a trigger.
  const std::string found = "Device property with accessMode == both found: DeviceProperty{name: ControlMode}";
  const std::string triggering = "MockCrcUpdateAndRestartTrigger is set to 1, trigger update and restart";
  for (const auto& c : cases) {
    FakeBatch batch;
    auto logger = std::make_shared<test::RecordingLogger>();
    MockDevicePoweredUpdateUseCase useCase(profileOf(c.properties), PhysicalChannel::servicePlug, batch, logger,
                                           env::AppKind::dev);
    const auto start = Clock::now();
    test::runTask(useCase.execute());
    const auto took = Clock::now() - start;
    if (c.expectedWrite) {
      EXPECT_EQ(onlyWrite(batch), c.expectedWrite) << c.what;
      // A run that writes must take at least this long. Only the lower bound is checked, so a slow
      // machine does not fail the case.
      EXPECT_GE(took, milliseconds(390)) << c.what;
      EXPECT_EQ(logger->texts(logging::LogLevel::debug), (std::vector<std::string>{found, triggering})) << c.what;
      // The log names the written data point and value as the write itself does.
      std::string written = c.expectedWrite;
      // Replaces the single "=" by " = ": "MockFfValidateAndRestart=3.0" becomes
      // "MockFfValidateAndRestart = 3.0", the form used in the log.
      written.replace(written.find('='), 1, " = ");
      EXPECT_EQ(logger->texts(logging::LogLevel::info), std::vector<std::string>{"Test device hook writes " + written})
          << c.what;
    } else {
      EXPECT_TRUE(batch.writes.empty()) << c.what;
      EXPECT_EQ(logger->texts(), std::vector<std::string>{found}) << c.what;
    }
  }
}

TEST(MockDevicePoweredUpdateUseCase, SkipsWithoutAMemoryPointOnTheChannelAndPassesFailuresOn) {
  const auto crc = point("MockCrcUpdateAndRestartTrigger");
  // A memory data point that the service plug does not reach does not count, nor does one in memory only.
  const std::vector<std::vector<DeviceProperty>> withoutMemoryOnBus = {
      {crc, point("Setpoint")},
      {crc, point("ControlMode", PropertyAccessMode::both, AccessMode::notAvailable)},
      {crc, point("Calibration", PropertyAccessMode::eeprom)},
  };
  for (const auto& properties : withoutMemoryOnBus) {
    FakeBatch batch;
    auto logger = std::make_shared<test::RecordingLogger>();
    MockDevicePoweredUpdateUseCase useCase(profileOf(properties), PhysicalChannel::servicePlug, batch, logger,
                                           env::AppKind::dev);
    test::runTask(useCase.execute());
    // The second property is the one that differs between the lists, so its name identifies the
    // case in a failure message.
    EXPECT_TRUE(batch.writes.empty()) << properties[1].name;
    // An ASSERT, because the lines below index the first entry and would read past an empty list.
    ASSERT_EQ(logger->lines().size(), 1u) << properties[1].name;
    EXPECT_EQ(logger->lines()[0].level, logging::LogLevel::debug);
    EXPECT_EQ(logger->lines()[0].text,
              "Device property with accessMode == both not found, skipping writing Mock Update And Restart");
  }

  FakeBatch failing;
  // The profile has both a memory point and a trigger, so the run gets as far as the write, and
  // the error of that write must reach the caller.
  failing.failWrite = true;
  MockDevicePoweredUpdateUseCase useCase(profileOf({point("ControlMode", PropertyAccessMode::both), crc}),
                                         PhysicalChannel::servicePlug, failing, std::make_shared<test::RecordingLogger>(),
                                         env::AppKind::dev);
  EXPECT_THROW(test::runTask(useCase.execute()), std::runtime_error);
}

// A shipped build must never send the test-device triggers to a field device: whatever the
// device reports, only a development build reads the check point or writes a trigger.
TEST(MockDeviceUpdateHooks, RunOnlyInDevelopmentBuildsAndLogEveryWrite) {
  struct Case {
    env::AppKind kind;
    bool runs;
  };
  // A preview build counts as shipped here: dev is the only kind in which the hooks run.
  const Case cases[] = {{env::AppKind::dev, true}, {env::AppKind::preview, false}, {env::AppKind::release, false}};
  for (const auto& c : cases) {
    const std::string kind = env::appKindName(c.kind);
    // Both use cases log here, so the info lines of a dev run must appear in the order of the two
    // calls: first the check, then the powered update.
    auto logger = std::make_shared<test::RecordingLogger>();

    FakeBatch afterRead;
    // Profile and value are chosen so that the check would lead to a write. Silence in the other
    // builds can then come only from the application kind.
    afterRead.values.set(point("MockFfCheckUpdate"), NumberPropertyValue{0.0});
    MockDeviceUpdateCheckUseCase check(profileOf({point("MockFfCheckUpdate"), point("MockFfRestoreUpdate")}), afterRead,
                                       afterRead, logger, c.kind);
    test::runTask(check.execute());

    FakeBatch afterWrite;
    MockDevicePoweredUpdateUseCase powered(
        profileOf({point("ControlMode", PropertyAccessMode::both), point("MockCrcUpdateAndRestartTrigger")}),
        PhysicalChannel::servicePlug, afterWrite, logger, c.kind);
    test::runTask(powered.execute());

    if (c.runs) {
      EXPECT_EQ(onlyWrite(afterRead), "MockFfRestoreUpdate=1.0") << kind;
      EXPECT_EQ(onlyWrite(afterWrite), "MockCrcUpdateAndRestartTrigger=3.0") << kind;
      EXPECT_EQ(logger->texts(logging::LogLevel::info),
                (std::vector<std::string>{"Test device hook writes MockFfRestoreUpdate = 1.0",
                                          "Test device hook writes MockCrcUpdateAndRestartTrigger = 3.0"}))
          << kind;
    } else {
      // Not even the check point is read, so the decision has to fall before the first bus
      // request.
      EXPECT_TRUE(afterRead.reads.empty()) << kind;
      EXPECT_TRUE(afterRead.writes.empty()) << kind;
      EXPECT_TRUE(afterWrite.writes.empty()) << kind;
      EXPECT_TRUE(logger->lines().empty()) << kind;
    }
  }
}

}  // namespace
}  // namespace halvex::usb
