/*
 * Checks the live trend in two layers. The graph and CSV tests call the use cases directly:
 * earlier graphs or rows go in, the result comes back with one sample more, and feeding it to the
 * next call continues the trend. The bus tests build a cubit on a simulated actuator, where device
 * reads run with the event loop but chart ticks come from a hand-fired timer. They need open()
 * first, then startSampling(), then ticks or failing reads, and the cubit must be closed and
 * awaited because closing can still write to the device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "application/workflows/live_trend/live_trend_csv.h"
#include "application/workflows/live_trend/live_trend_graphs.h"
#include "l10n/app_localizations_delegate.h"
#include "support/error_log_locator.h"
#include "support/scoped_env.h"
#include "ui/workflows/live_trend/live_trend_cubit.h"
#include "workflow_test_support.h"

namespace halvex::ui::workflows {
namespace {

using namespace std::chrono_literals;

// The lambda holds its own copy of the locale, because the rounder may ask for it after the
// caller's string is gone.
std::shared_ptr<const units::LocalizedNumberRounder> rounderFor(const std::string& locale) {
  return std::make_shared<units::LocalizedNumberRounder>([locale] { return locale; });
}

DisplayParameterUiModel numberModel(const std::string& name, std::optional<double> value, int64_t decimals = 1,
                                    std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt) {
  DisplayParameterUiModel model;
  model.kind = WidgetType::number;
  model.displayParameter.name = name;
  model.displayParameter.displayTitle = TranslatedString::simple(name);
  model.displayParameter.decimalDigits = decimals;
  model.displayParameter.minValue = min;
  model.displayParameter.maxValue = max;
  model.decimalDigits = decimals;
  if (value) model.value = *value;
  return model;
}

PredefinedDatapointGroupUiModel groupOf(std::vector<DisplayParameterUiModel> models) {
  PredefinedDatapointGroupUiModel group;
  group.title = TranslatedString::simple("Group");
  for (auto& model : models) group.datapoints.push_back({std::move(model), std::nullopt, std::nullopt, true});
  return group;
}

// Adds one sample at x. Graphs passed in come back with a point appended; an empty list starts new
// series from the group.
std::vector<LiveTrendGraph> sample(double x, std::vector<LiveTrendGraph> graphs, const PredefinedDatapointGroupUiModel& group) {
  return GetLiveTrendGraphsUseCase(x, std::move(graphs), group, {}, rounderFor("en-US")).execute();
}

TEST(LiveTrendGraphs, AxisLimitsClampBelowTheMinimumAndGrowAboveTheMaximum) {
  // A missing minimum counts as 0, and a maximum that is missing or not above the minimum becomes
  // minimum + 1, so limits 10 and 10 give an axis from 10 to 11. Outliers are treated differently
  // at the two ends: -9 with minimum -5 is plotted at -5, while 72.5 with maximum 50 keeps its
  // value and stretches the axis.
  const struct {
    const char* name;
    std::optional<double> min, max, value;
    double expectedMin, expectedMax, expectedY;
  } cases[] = {
      {"no limits configured: between 0 and 1", std::nullopt, std::nullopt, 0.4, 0, 1, 0.4},
      {"maximum not above minimum", 10, 10, 10.5, 10, 11, 10.5},
      {"below the minimum is raised", -5, 50, -9, -5, 50, -5},
      {"above the maximum raises maxValue", 0, 50, 72.5, 0, 72.5, 72.5},
      {"no value plots 0 (raised to the minimum)", 5, 50, std::nullopt, 5, 50, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto graphs = sample(4, {}, groupOf({numberModel("P", c.value, 1, c.min, c.max)}));
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_EQ(graphs[0].minValue, c.expectedMin);
    EXPECT_EQ(graphs[0].maxValue(), c.expectedMax);
    ASSERT_EQ(graphs[0].points.size(), 1u);
    EXPECT_EQ(graphs[0].points[0].x, 4);
    EXPECT_DOUBLE_EQ(graphs[0].points[0].y, c.expectedY);
  }
}

// Colours are handed out by position, and index 13 is left without one instead of starting the
// palette again. The second sample must extend the same 14 entries, not add 14 more.
TEST(LiveTrendGraphs, SeriesKeepTheirColourAndGrowInPlaceWhileTheFourteenthHasNone) {
  std::vector<DisplayParameterUiModel> models;
  for (int i = 0; i < 14; ++i) models.push_back(numberModel("P" + std::to_string(i), i, 0, 0, 100));
  const auto group = groupOf(models);
  auto graphs = sample(0, {}, group);
  ASSERT_EQ(graphs.size(), 14u);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(graphs[static_cast<std::size_t>(i)].color, LiveTrendColors::colors()[static_cast<std::size_t>(i)]);
  EXPECT_FALSE(graphs[13].color);
  const auto first = graphs;
  graphs = sample(2, graphs, group);
  for (std::size_t i = 0; i < graphs.size(); ++i) {
    EXPECT_EQ(graphs[i].uiModel, first[i].uiModel);  // the same series, one point more
    EXPECT_EQ(graphs[i].points.size(), 2u);
    EXPECT_EQ(graphs[i].points.back().x, 2);
  }
  // A label carries the parameter's decimals and the locale's decimal symbol.
  const auto german = GetLiveTrendGraphsUseCase(0, {}, groupOf({numberModel("T", 12.25, 1, 0, 100)}), {}, rounderFor("de-DE")).execute();
  // 12.25 is exact in binary and lies midway between 12.2 and 12.3, so this also pins down that
  // the tie rounds up; rounding to even would give 12,2.
  EXPECT_EQ(german[0].points[0].label, "12,3");
}

// The configured maximum takes part in comparing series, and NaN equals no number. maxValue() has
// to hand the NaN on instead of hiding it behind the plotted value.
TEST(LiveTrendGraphs, NaNMaximumMakesTheSeriesUnequal) {
  auto graphs = sample(0, {}, groupOf({numberModel("P", 1, 0, 0, 10)}));
  auto other = graphs;
  EXPECT_EQ(graphs, other);
  other[0].configuredMaxValue = std::nan("");
  EXPECT_TRUE(std::isnan(other[0].maxValue()));
  EXPECT_NE(graphs, other);
}

TEST(LiveTrendCsv, ExportIsQuotedNeutralisedAndLeavesMissingSamplesEmpty) {
  test::ScopedEnv timeZone("TZ", "UTC");
  // The C library takes over TZ when tzset() runs, so the call must follow the change of the
  // variable.
  tzset();
  ManualClock clock(Clock::TimePoint(std::chrono::seconds(1796601600)));  // 2026-12-07 00:00:00 UTC
  // Declared after the clock, so the override is destroyed first, while the clock it was given
  // still exists.
  ScopedClockOverride useClock(clock);
  const auto metadata = std::make_shared<DeviceMetadata>("ACT/Compact;24", test::SimulatedBusActuator::serialNumber(), true, DeviceProfileOrigin::assets);
  auto position = numberModel("Position", 12.25);
  auto unknown = numberModel("Unknown", std::nullopt);
  auto formula = numberModel("=cmd", 3, 0);
  formula.displayParameter.displayTitle = TranslatedString::simple("=HYPERLINK(\"x\")");
  std::vector<TrendConfigurationDatapointUiModel> datapoints{
      {position, std::nullopt, std::nullopt, true}, {unknown, std::nullopt, std::nullopt, true}, {formula, std::nullopt, std::nullopt, true}};
  const LiveTrendCsvLocale locale{"de-DE", ";"};
  auto rows = GetLiveTrendCsvDataUseCase(metadata, datapoints, {}, {}, rounderFor("de-DE"), locale).execute();
  clock.advance(2s);
  // Another data set adds its column at the end; the earlier row leaves it empty.
  std::vector<TrendConfigurationDatapointUiModel> second{{numberModel("Temp", -4.5), std::nullopt, std::nullopt, true}};
  rows = GetLiveTrendCsvDataUseCase(metadata, second, rows, {}, rounderFor("de-DE"), locale).execute();
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  // getCsvDataRows() renders the rows passed in; execute() is not called, so no third row is
  // added.
  const auto csv = GetLiveTrendCsvDataUseCase(metadata, {}, rows, {}, rounderFor("de-DE"), locale).getCsvDataRows(*texts);
  const std::string serial = test::SimulatedBusActuator::serialNumber().toString();
  // The formula title gets a leading apostrophe so that a spreadsheet takes it as text, its inner
  // quotes are doubled, and the field is quoted, as is the device type for its semicolon. In the
  // first row the last semicolon opens the empty Temp cell; in the second, three empty cells come
  // before -4,5, whose minus gets no apostrophe. No line break ends the last row.
  const std::string expected =
      "Serial Number;Device Type;Date and Time;Position [%];Unknown [%];\"'=HYPERLINK(\"\"x\"\") [%]\";Temp [%]\n" +
      serial + ";\"ACT/Compact;24\";07.12.2026 0:00:00;12,3;;3;\n" +
      serial + ";\"ACT/Compact;24\";07.12.2026 0:00:02;;;;-4,5";
  EXPECT_EQ(csv, expected);
}

TEST(LiveTrendCsv, ExportNameKeepsOnlySafeCharacters) {
  test::ScopedEnv timeZone("TZ", "UTC");
  tzset();
  const Clock::TimePoint time(std::chrono::seconds(1796601600 + 3723));
  // Slashes, backslashes and spaces are dropped, while dots inside a name stay. A part that is
  // just dots as here, or that ends up empty, becomes "device". The 3723 seconds are 1 h 2 min 3
  // s, hence 010203.
  EXPECT_EQ(liveTrendExportBaseName("01-22-33", "ACT/..\\Compact 24", time), "01-22-33_ACT..Compact24_20261207_010203_Live_Trend");
  EXPECT_EQ(liveTrendExportBaseName("..", "/", time), "device_device_20261207_010203_Live_Trend");
}

// The live trend on the simulated bus actuator, its ticks driven by hand.
class LiveTrendOnBus : public ::testing::Test {
protected:
  void SetUp() override {
    access = bus.openDeviceView();
    ASSERT_TRUE(access);
  }
  // Also runs after a failed ASSERT in a test body. Awaiting closed() lets closing work, such as
  // resetting an override, finish while the bus still exists.
  void TearDown() override {
    if (cubit && !cubit->isClosed()) {
      cubit->close();
      test::runTask(cubit->closed());
    }
  }
  // Creates the cubit without connecting, so its status is ready. The interval scales the x axis,
  // but no tick comes until a test calls timer->fire(), so a long interval costs no waiting.
  void open(std::chrono::seconds interval) {
    LiveTrendDependencies d;
    d.deviceView = access;
    d.connectionType = ConnectionType::usb;
    d.ticker = std::make_shared<LiveTrendTicker>(interval, timer);
    d.connectionTypeService = makeConnectionTypeService();
    d.connectionStateListener = makeConnectionStateListener();
    d.operationStatus = std::make_shared<OperationStatusTracker>();
    d.logSearch = bus.logSearch;
    d.rounder = rounderFor("en-US");
    cubit = LiveTrendCubit::create(d);
  }
  // Connected and at least one read shown.
  void startSampling() {
    test::runTask(cubit->onConnectDevice());
    ASSERT_TRUE(test::processEventsUntil([this] { return cubit->state().initialUiModel.has_value(); }, 5s));
    ASSERT_EQ(cubit->state().status, LiveTrendStatus::ongoing);
  }
  std::vector<double> xsOfFirstGraph() const {
    std::vector<double> xs;
    if (cubit->state().graphs.empty()) return xs;
    for (const auto& point : cubit->state().graphs.front().points) xs.push_back(point.x);
    return xs;
  }

  // The order matters at destruction: cubit is declared last and so released first, before the
  // timer, the device view and the bus it works with.
  test::BusWorkflowFixture bus;
  std::shared_ptr<FixedDeviceViewAccess> access;
  std::shared_ptr<ManualTickTimer> timer = std::make_shared<ManualTickTimer>();
  std::shared_ptr<LiveTrendCubit> cubit;
};

TEST_F(LiveTrendOnBus, TicksPlotAtIntervalTimesTickAndRecordARowEach) {
  open(5s);
  EXPECT_EQ(cubit->state().status, LiveTrendStatus::ready);
  EXPECT_EQ(timer->interval(), 5000ms);
  startSampling();
  // The first tick has number 0, so at 5 s the points lie at 0 * 5, 1 * 5 and 2 * 5. x comes from
  // the tick count and not from elapsed time, as the ticks follow each other at once.
  for (int i = 0; i < 3; ++i) timer->fire();
  EXPECT_EQ(xsOfFirstGraph(), (std::vector<double>{0, 5, 10}));
  // The first data set of the actuator: its position and set point.
  ASSERT_EQ(cubit->state().graphs.size(), 2u);
  EXPECT_EQ(cubit->state().csvDataMap.size(), 3u);
  EXPECT_TRUE(cubit->state().showCloseButton());
  const auto csv = cubit->getCsvData(*l10n::lookupAppLocalizations(l10n::Locale::parse("en")));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);  // a header and three rows

  // Another data set: the graphs start again at tick 0, the rows keep growing.
  cubit->onDataSetSelected(1);
  EXPECT_TRUE(cubit->state().graphs.empty());
  EXPECT_FALSE(cubit->state().showCloseButton());
  timer->fire();
  timer->fire();
  EXPECT_EQ(xsOfFirstGraph(), (std::vector<double>{0, 5}));
  EXPECT_EQ(cubit->state().graphs.front().uiModel->displayParameter.name, "InternalTemperature");
  EXPECT_EQ(cubit->state().csvDataMap.size(), 5u);
}

TEST_F(LiveTrendOnBus, FiveFailedReadsInARowAreSilentTheSixthEndsSampling) {
  open(2s);
  startSampling();
  auto& device = *bus.flakyConnector->flaky;
  // Each failing read takes one off this count. Waiting for seven more reads goes beyond the five
  // failures, so good reads follow before the next batch.
  device.failingReads = 5;
  const int before = device.reads;
  ASSERT_TRUE(test::processEventsUntil([&] { return device.reads >= before + 7; }, 5s));
  EXPECT_EQ(cubit->state().status, LiveTrendStatus::ongoing);

  device.failingReads = 6;
  ASSERT_TRUE(test::processEventsUntil([this] { return cubit->state().status != LiveTrendStatus::ongoing; }, 5s));
  EXPECT_EQ(cubit->state().status, LiveTrendStatus::error);
  ASSERT_TRUE(cubit->state().errorResponse);
  EXPECT_TRUE(cubit->state().errorResponse->is<GeneralDeviceCommunicationException>());
  // A count of 0 shows that all six failures were needed. Had the earlier five still counted, the
  // first new failure would have ended sampling with five left, so a good read starts the count
  // again.
  EXPECT_EQ(device.failingReads, 0);
  // Retry connects again and samples.
  test::runTask(cubit->onConnectDevice());
  EXPECT_EQ(cubit->state().status, LiveTrendStatus::ongoing);
}

TEST_F(LiveTrendOnBus, AnErrorOffersTheErrorLogOnlyWhenTheDebugOptionAsks) {
  test::ErrorLogLocator errorLog;
  open(2s);
  errorLog.expectShownOnlyWhenAsked([this] {
    startSampling();
    bus.flakyConnector->flaky->failingReads = 6;
    ASSERT_TRUE(test::processEventsUntil([this] { return cubit->state().status == LiveTrendStatus::error; }, 5s));
  });
  // Closed here and not left to TearDown(), because errorLog is local to the test body and is gone
  // by then.
  cubit->close();
  test::runTask(cubit->closed());
}

TEST_F(LiveTrendOnBus, OverrideIsWrittenBeforeReadsAndResetWhenTheTrendCloses) {
  open(2s);
  startSampling();
  const auto control = cubit->state().uiModel.controlConfiguration;
  ASSERT_TRUE(control);
  EXPECT_EQ(control->parameter.displayParameter.name, "OverrideActive");
  const int reportedBefore = bus.logSearch->successfulWrites;
  test::runTask(cubit->onOverrideControlSelected(control->parameter.displayParameter, 1));
  EXPECT_EQ(bus.deviceValue("OverrideActive"), DevicePropertyValue(NumberPropertyValue{1}));
  ASSERT_EQ(cubit->overrideValues().size(), 1u);
  EXPECT_EQ(bus.logSearch->successfulWrites, reportedBefore + 1) << "the pick's write is reported";
  auto& device = *bus.flakyConnector->flaky;
  const int writes = device.writes;
  // Two further writes without another pick show that the value is repeated during sampling.
  ASSERT_TRUE(test::processEventsUntil([&] { return device.writes >= writes + 2; }, 5s));
  EXPECT_EQ(device.written.back().keys().front().name, "OverrideActive");
  EXPECT_EQ(bus.logSearch->successfulWrites, reportedBefore + 1) << "its repetitions before each read are not";
  const int stepsBefore = bus.flakyConnector->afterWrites;
  EXPECT_EQ(stepsBefore, 0) << "the repetitions keep the exchange open";

  // Closing starts the reset and closed() completes after it, so the device value, the log and the
  // running flag can be checked only after this wait.
  cubit->close();
  test::runTask(cubit->closed());
  EXPECT_EQ(bus.flakyConnector->afterWrites, 1) << "the reset ends the connection's exchange after its write";
  EXPECT_EQ(bus.deviceValue("OverrideActive"), DevicePropertyValue(NumberPropertyValue{0}));
  ASSERT_FALSE(access->successes().empty());
  // The reset must reach the device view as well as the device: its latest success holds 0, not
  // the 1 of the pick.
  EXPECT_EQ(*access->successes().back().getValue(bus.property("OverrideActive")), DevicePropertyValue(NumberPropertyValue{0}));
  EXPECT_EQ(bus.logSearch->events.back(), "LIVE_TREND_COMPLETED");
  EXPECT_FALSE(LiveTrendCubit::isOverrideResetRunning());
}

}  // namespace
}  // namespace halvex::ui::workflows
