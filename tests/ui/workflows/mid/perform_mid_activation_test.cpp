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
  return p;
}

// A device whose read-backs answer as scripted; each read takes the given time on the clock.
class ScriptedDevice final : public MidActivationDeviceIo {
public:
  ScriptedDevice(ManualClock& clock, std::deque<PropertyToValueMap> readBacks, std::chrono::milliseconds readTime)
      : clock_(clock), readBacks_(std::move(readBacks)), readTime_(readTime) {}
  QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> write(PropertyToValueMap values, bool activation) override {
    (activation ? activations : writes).push_back(values);
    co_return Result<PropertyToValueMap, DeviceCommunicationError>::success(values);
  }
  QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> read(std::vector<DeviceProperty>) override {
    clock_.advance(readTime_);
    auto answer = readBacks_.empty() ? PropertyToValueMap{} : readBacks_.front();
    if (!readBacks_.empty()) readBacks_.pop_front();
    co_return Result<DeviceConfiguration, DeviceCommunicationError>::success(
        DeviceConfiguration(nullptr, nullptr, PhysicalChannel::servicePlug, answer));
  }
  std::vector<PropertyToValueMap> writes, activations;

private:
  ManualClock& clock_;
  std::deque<PropertyToValueMap> readBacks_;
  std::chrono::milliseconds readTime_;
};

TEST(PerformMidActivation, WritesAtMostThreeTimesAndWaitsFiveSecondsFromTheLastWrite) {
  const PropertyToValueMap changes{{property("MidCommissioningTime"), NumberPropertyValue{1700000000}}};
  const PropertyToValueMap wrong{{property("MidCommissioningTime"), NumberPropertyValue{0}}};
  const PropertyToValueMap textInstead{{property("MidCommissioningTime"), StringPropertyValue{"1700000000"}}};
  const PropertyToValueMap activation{{property("MidActivation"), NumberPropertyValue{1}}};
  const struct {
    const char* name;
    std::deque<PropertyToValueMap> readBacks;
    std::chrono::milliseconds readTime;
    size_t writes;
    bool activated;
    std::optional<std::chrono::milliseconds> waited;
  } cases[] = {
      {"matches at once", {changes}, 200ms, 1, true, 4800ms},
      {"matches on the second write, the wait counts from it", {wrong, changes}, 1000ms, 2, true, 4000ms},
      {"a value of another kind never matches", {textInstead, textInstead, textInstead}, 10ms, 3, false, std::nullopt},
      {"never matches", {wrong, wrong, wrong, changes}, 10ms, 3, false, std::nullopt},
      {"a slow read-back needs no wait", {changes}, 6000ms, 1, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock(std::chrono::system_clock::time_point(1000s));
    ScopedClockOverride useClock(clock);
    auto device = std::make_shared<ScriptedDevice>(clock, c.readBacks, c.readTime);
    std::optional<std::chrono::milliseconds> waited;
    PerformMidActivationUseCase useCase(activation, changes, device, [&](std::chrono::milliseconds d) -> QCoro::Task<void> {
      waited = d;
      co_return;
    });
    const auto result = runTask(useCase.execute());
    EXPECT_EQ(device->writes.size(), c.writes);
    EXPECT_EQ(device->activations.size(), c.activated ? 1u : 0u);
    EXPECT_EQ(waited, c.waited);
    EXPECT_EQ(result.isSuccess(), c.activated);
    if (c.activated) {
      PropertyToValueMap all = changes;
      all.set(property("MidActivation"), NumberPropertyValue{1});
      EXPECT_EQ(*result.successResponse(), all);
    } else {
      EXPECT_TRUE(result.errorResponse()->is<GeneralDeviceCommunicationException>());
    }
  }
}

}  // namespace
}  // namespace halvex::mid
