/*
 * Checks the live refresh from the device to the cubit's state. The tests change a pool in the
 * simulator, then run the event loop until the state shows the new value, or for a fixed time in
 * which it must not. They cover plain refreshing, a held view, a lost and regained gateway, edits
 * pending during a refresh, and closing. Pool 50011 is ActualPosition and pool 50010 is SetPoint,
 * both in hundredths of a percent.
 */
#include <gtest/gtest.h>

#include "device_on_simulator.h"

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;

class LiveValuesOnSimulator : public test::DeviceOnSimulator {};

TEST_F(LiveValuesOnSimulator, AValueChangedInTheDeviceAppearsWithinTheLivePeriod) {
  ASSERT_TRUE(cubit);
  EXPECT_TRUE(cubit->state().isLive);
  EXPECT_EQ(value("ActualPosition"), -200);
  setPool(50011, 500);
  EXPECT_TRUE(waitFor([&] { return value("ActualPosition") == 500; }));
  EXPECT_TRUE(cubit->state().isLive);
  // Only the key figures and health values are read: a changed name stays as first read.
  EXPECT_EQ(DeviceCubit::propertiesOfLiveValueWidgets(device->uiProfile()).size(), 5u);
}

TEST_F(LiveValuesOnSimulator, NothingIsReadWhileTheParametersAWorkflowOrABlockedLinkHoldTheView) {
  ASSERT_TRUE(cubit);
  const struct {
    const char* what;
    std::function<void()> hold, release;
  } cases[] = {
      {"parameter list", [&] { cubit->onShowDeviceParameters(); }, [&] { cubit->onShowUiModels(); }},
      {"workflow", [&] { cubit->setIsWorkflowRunning(true); }, [&] { cubit->setIsWorkflowRunning(false); }},
      {"communication blocked", [&] { sources.communication->set(CommunicationState::blocked); },
       [&] { sources.communication->set(CommunicationState::allowed); }},
  };
  // Counts on through the cases (101, 102, 103), so a value left from one case cannot satisfy the
  // next.
  int position = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.hold();
    test::processEventsUntil([] { return false; }, 600ms);  // a read that had begun ends
    // Taken after the wait, because a read that was under way when the hold began may still have
    // changed the value.
    const auto before = value("ActualPosition");
    setPool(50011, ++position);
    // Four periods of 250 ms, long enough for a refresh to show the new position if the view were
    // not held.
    test::processEventsUntil([] { return false; }, 1000ms);
    EXPECT_EQ(value("ActualPosition"), before);
    EXPECT_FALSE(cubit->state().isLiveIndicatorFlashing);
    c.release();
    // The change made during the hold has to arrive without a further one, which shows that the
    // refresh was paused and not ended.
    EXPECT_TRUE(waitFor([&] { return value("ActualPosition") == position; }));
  }
}

TEST_F(LiveValuesOnSimulator, UnpluggingShowsNotLiveAndPluggingInAgainResumesByItself) {
  ASSERT_TRUE(cubit);
  bus->unplug();
  EXPECT_TRUE(waitFor([&] { return !cubit->state().isLive; }));
  test::processEventsUntil([] { return false; }, 800ms);  // reopening fails while it is away
  EXPECT_FALSE(cubit->state().isLive);

  auto replugged = std::make_unique<qvbus::Simulator>();
  plugIn(std::move(replugged));
  // The new simulator starts from its own values, so 321 can come only from a read over the
  // reopened link.
  setPool(50011, 321);
  EXPECT_TRUE(waitFor([&] { return cubit->state().isLive && value("ActualPosition") == 321; }, 15s));
}

TEST_F(LiveValuesOnSimulator, PendingEditsStayVisibleThroughALiveRefreshAndEndWhenTheDeviceHoldsThem) {
  ASSERT_TRUE(cubit);
  // The comma counts as a decimal mark: "50,5" is 50.5 %, held raw as 5050.
  cubit->onPropertyChanged(parameter("SetPoint"), "50,5");
  ASSERT_EQ(value("SetPoint", /*edited=*/true), 5050);
  setPool(50011, 77);
  ASSERT_TRUE(waitFor([&] { return value("ActualPosition") == 77; }));
  EXPECT_EQ(value("SetPoint"), 4200);
  EXPECT_EQ(value("SetPoint", true), 5050);
  // A refresh also goes into the edited configuration, for the properties that were not edited.
  EXPECT_EQ(value("ActualPosition", true), 77);
  EXPECT_TRUE(cubit->state().hasChanges());
  const auto shownIn = [](const ProfileUiModel& model, const std::string& name) -> std::optional<ParameterValue> {
    for (const auto& p : model.displayParameters)
      if (p.displayParameter.name == name) return p.value;
    return std::nullopt;
  };
  EXPECT_EQ(shownIn(*cubit->state().profileUiModel, "SetPoint"), ParameterValue(50.5)) << "pending, in the parameter list";
  // The overview's key figures show what the device holds, refreshed, never the pending edit.
  EXPECT_EQ(shownIn(*cubit->state().heldProfileUiModel, "SetPoint"), ParameterValue(42.0));
  EXPECT_EQ(shownIn(*cubit->state().heldProfileUiModel, "ActualPosition"),
            shownIn(*cubit->state().profileUiModel, "ActualPosition"))
      << "the refreshed value, in both";

  // The device now holds the same raw 5050 as the edit, so the next read leaves no difference and
  // the pending change ends without a write by the cubit.
  setPool(50010, 5050);
  EXPECT_TRUE(waitFor([&] { return cubit->state().deviceConfigurationChanges.empty(); }));
}

TEST_F(LiveValuesOnSimulator, ClosingEndsTheLoops) {
  ASSERT_TRUE(cubit);
  std::vector<DeviceState> after;
  // Declared after the vector, so the subscription ends before the vector it fills is destroyed.
  SubscriptionBag bag;
  bag.add(cubit->stream().listen([&](const DeviceState& s) { after.push_back(s); }));
  // Listening began before this call, so a state sent by closing itself would be caught too.
  // TearDown closes the cubit a second time, which close has to allow.
  cubit->close();
  setPool(50011, 5);
  test::processEventsUntil([] { return false; }, 1000ms);
  EXPECT_TRUE(after.empty());
}

}  // namespace
}  // namespace halvex::ui
