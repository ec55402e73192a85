/*
 * Runs the MID activation use case against a scripted device and a hand-driven clock, one table
 * row per course of events. The use case writes the changes, reads them back through the same
 * device and compares; the script decides how often it has to write again. Reading moves the
 * clock, so the requested wait can be checked to the millisecond without real time passing.
 * Afterwards the test looks at what the device recorded, the wait asked for and the result.
 */
#include <gtest/gtest.h>

#include <deque>

#include "shared/async/clock.h"
#include "support/event_loop.h"
#include "ui/workflows/mid/perform_mid_activation_use_case.h"

namespace halvex::mid {
namespace {

using namespace std::chrono_literals;
using test::runTask;

DeviceProperty property(const std::string& name) {
  DeviceProperty p;
  p.name = name;
  p.propertyAccessMode = PropertyAccessMode::qvTunnel;
  return p;
}

// A value entered for the report alone: written with the others, held by the program only.
DeviceProperty reportOnly(const std::string& name) {
  // Unlike property(), this sets no access mode, which is what tells the two kinds of value apart
  // in these cases.
  DeviceProperty p;
  p.name = name;
  p.type = PropertyType::string;
  return p;
}

// A device whose read-backs answer as scripted; each read takes the given time on the clock.
class ScriptedDevice final : public MidActivationDeviceIo {
public:
  ScriptedDevice(ManualClock& clock, std::deque<PropertyToValueMap> readBacks, std::chrono::milliseconds readTime)
      : clock_(clock), readBacks_(std::move(readBacks)), readTime_(readTime) {}
  // Writing succeeds and echoes the values, so the read-backs alone decide whether an attempt
  // counts. The flag sorts the activation write from the ordinary ones, which lets the test count
  // both separately.
  QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> write(PropertyToValueMap values, bool activation) override {
    (activation ? activations : writes).push_back(values);
    co_return Result<PropertyToValueMap, DeviceCommunicationError>::success(values);
  }
  QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> read(std::vector<DeviceProperty> properties) override {
    reads.push_back(std::move(properties));
    // Time passes only here. The read must cost time before the use case works out how much of its
    // five seconds is left.
    clock_.advance(readTime_);
    // An exhausted script answers with no values at all, so a read too many finds nothing that
    // could match.
    auto answer = readBacks_.empty() ? PropertyToValueMap{} : readBacks_.front();
    if (!readBacks_.empty()) readBacks_.pop_front();
    co_return Result<DeviceConfiguration, DeviceCommunicationError>::success(
        DeviceConfiguration(nullptr, nullptr, PhysicalChannel::servicePlug, answer));
  }
  std::vector<PropertyToValueMap> writes, activations;
  std::vector<std::vector<DeviceProperty>> reads;

private:
  ManualClock& clock_;
  std::deque<PropertyToValueMap> readBacks_;
  std::chrono::milliseconds readTime_;
};

TEST(PerformMidActivation, WritesAtMostThreeTimesAndWaitsFiveSecondsFromTheLastWrite) {
  const PropertyToValueMap changes{{property("MidCommissioningTime"), NumberPropertyValue{1700000000}}};
  PropertyToValueMap withInstaller = changes;
  withInstaller.set(reportOnly("ReportInstallerName"), StringPropertyValue{"Erika Muster"});
  const PropertyToValueMap wrong{{property("MidCommissioningTime"), NumberPropertyValue{0}}};
  // Same digits as the right value but held as text, so a comparison by printed form would wrongly
  // accept it.
  const PropertyToValueMap textInstead{{property("MidCommissioningTime"), StringPropertyValue{"1700000000"}}};
  // How the device side answers a data point it does not hold: with its default.
  PropertyToValueMap installerAsDefault = changes;
  installerAsDefault.set(reportOnly("ReportInstallerName"), StringPropertyValue{""});
  const PropertyToValueMap activation{{property("MidActivation"), NumberPropertyValue{1}}};
  // An empty waited means the delay callback was not called. In the second row the last write
  // happens at 1000 ms and its read ends at 2000 ms, leaving 5000 - 1000 = 4000 ms; counted from
  // the first write it would be 3000 ms. In the "never matches" row the fourth answer is right, so
  // a fourth attempt would turn the failure into a success.
  const struct {
    const char* name;
    PropertyToValueMap changes;
    std::deque<PropertyToValueMap> readBacks;
    std::chrono::milliseconds readTime;
    size_t writes;
    bool activated;
    std::optional<std::chrono::milliseconds> waited;
  } cases[] = {
      {"matches at once", changes, {changes}, 200ms, 1, true, 4800ms},
      {"matches on the second write, the wait counts from it", changes, {wrong, changes}, 1000ms, 2, true, 4000ms},
      {"a value of another kind never matches", changes, {textInstead, textInstead, textInstead}, 10ms, 3, false, std::nullopt},
      {"never matches", changes, {wrong, wrong, wrong, changes}, 10ms, 3, false, std::nullopt},
      {"a slow read-back needs no wait", changes, {changes}, 6000ms, 1, true, std::nullopt},
      {"a value the device does not hold is not compared", withInstaller, {installerAsDefault}, 200ms, 1, true, 4800ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock(std::chrono::system_clock::time_point(1000s));
    // Put in place before the use case exists and kept until the round ends, so its times come
    // from the same clock the device advances.
    ScopedClockOverride useClock(clock);
    auto device = std::make_shared<ScriptedDevice>(clock, c.readBacks, c.readTime);
    std::optional<std::chrono::milliseconds> waited;
    // The callback notes the duration and returns at once, without moving the clock. It writes to
    // waited by reference, so waited is declared before the use case and outlives it.
    PerformMidActivationUseCase useCase(activation, c.changes, device, [&](std::chrono::milliseconds d) -> QCoro::Task<void> {
      waited = d;
      co_return;
    });
    const auto result = runTask(useCase.execute());
    EXPECT_EQ(device->writes.size(), c.writes);
    for (const auto& written : device->writes) EXPECT_EQ(written, c.changes) << "every write carries all the changes";
    for (const auto& read : device->reads)
      EXPECT_EQ(read, std::vector<DeviceProperty>{property("MidCommissioningTime")}) << "only what the device holds is read";
    EXPECT_EQ(device->activations.size(), c.activated ? 1u : 0u);
    EXPECT_EQ(waited, c.waited);
    EXPECT_EQ(result.isSuccess(), c.activated);
    if (c.activated) {
      // A success reports the written changes and the activation value together, although they
      // went to the device in separate writes.
      PropertyToValueMap all = c.changes;
      all.set(property("MidActivation"), NumberPropertyValue{1});
      EXPECT_EQ(*result.successResponse(), all);
    } else {
      EXPECT_TRUE(result.errorResponse()->is<NotAllValuesCouldBeWrittenToDeviceException>())
          << "the failure names what went wrong: " << result.errorResponse()->toString();
    }
  }
}

}  // namespace
}  // namespace halvex::mid
