/*
 * Checks the performance metrics logger against a clock that the tests move by hand. Each
 * measurement is a start(), an advance of the clock and a stop() with the number of data points,
 * after which the logger sends one info line to a channel that stores events at once. Durations
 * are therefore exact and nothing has to be waited for. The tests also cover a stop without a
 * start, a restart, and reading back the last measurement.
 */
#include "shared/logging/performance/performance_metrics_logger.h"

#include <gtest/gtest.h>

#include "shared/logging/logger_impl.h"

namespace halvex::logging {
namespace {
using namespace std::chrono;

struct CapturingChannel final : LogEventChannel {
  std::vector<LogEvent> events;
  void send(LogEvent event) override { events.push_back(std::move(event)); }
  // Needs at least one stored event, as back() on an empty vector is undefined.
  std::string lastMessage() const { return events.back().messageTemplate->render(); }
};

class PerformanceMetricsLoggerTest : public ::testing::Test {
protected:
  ManualClock clock{Clock::TimePoint(sys_days(year(2026) / 12 / 16))};
  // Declared after clock, so it is set up with a finished clock and undone before that clock goes
  // away.
  ScopedClockOverride override{clock};
  std::shared_ptr<CapturingChannel> channel = std::make_shared<CapturingChannel>();
  LoggerPtr logger = std::make_shared<LoggerImpl>("PerformanceMetricsLogger", channel);
};

TEST_F(PerformanceMetricsLoggerTest, LogsTheDurationPerDataPoint) {
  struct Case {
    PerformanceMetric metric;
    microseconds duration;
    int points;
    std::string line;
  };
  // Averages are rounded to two decimals and drop an empty fraction: 2000 ms over 3 points gives
  // 666.67, 1200 ms over 100 gives 12. With 0 points the whole duration, 250 ms, stands as the
  // average. Durations are cut to whole milliseconds before dividing: 7999 microseconds become 7
  // ms, and 7 / 8 = 0.875 shows as 0.88, whereas the uncut value would come out as 1.
  const std::vector<Case> cases = {
      {PerformanceMetric::usbRead9600Baud, milliseconds(1000), 3,
       "USB Read with 9600 Baud Rate took 1000 ms for 3 data point(s) (Average duration: 333.33 ms/data point, "
       "System Metric: Max. 160 ms/data point)."},
      {PerformanceMetric::poweredNfcWrite, milliseconds(1200), 100,
       "Powered NFC Write took 1200 ms for 100 data point(s) (Average duration: 12 ms/data point, System Metric: "
       "Max. 50 ms/data point)."},
      {PerformanceMetric::usbWrite1200Baud, milliseconds(2000), 3,
       "USB Write with 1200 Baud Rate took 2000 ms for 3 data point(s) (Average duration: 666.67 ms/data point, "
       "System Metric: Max. 1100 ms/data point)."},
      {PerformanceMetric::sampleDataUpload, milliseconds(250), 0,
       "Sample Data Upload took 250 ms for 0 data point(s) (Average duration: 250 ms/data point, System Metric: "
       "Max. 1000 ms)."},
      {PerformanceMetric::powerlessNfcRead, microseconds(7999), 8,
       "Powerless NFC Read took 7 ms for 8 data point(s) (Average duration: 0.88 ms/data point, System Metric: "
       "Max. 1 ms/data point)."},
  };
  PerformanceMetricsLoggerProvider provider;
  for (const auto& c : cases) {
    PerformanceMetricsLoggerImpl metrics(c.metric, logger);
    metrics.start();
    clock.advance(c.duration);
    metrics.stop(c.points);
    EXPECT_EQ(channel->lastMessage(), c.line);
    EXPECT_EQ(channel->events.back().level, LogLevel::info);
  }
}

TEST_F(PerformanceMetricsLoggerTest, StopWithoutStartLogsAnErrorAndRecordsNothing) {
  PerformanceMetricsLoggerImpl metrics(PerformanceMetric::usbRead38400Baud, logger);
  metrics.stop(5);
  EXPECT_EQ(channel->lastMessage(), "Trying to stop logging for USB Read with 38400 Baud Rate, but it was not started.");
  EXPECT_EQ(channel->events.back().level, LogLevel::error);
  EXPECT_FALSE(metrics.getLastLoggedMetric().has_value());

  metrics.start();
  clock.advance(milliseconds(40));
  metrics.stop(1);
  metrics.stop(1);  // idle again after a stop
  // Neither the stop before start() nor the repeated stop has added a measurement.
  EXPECT_EQ(metrics.measurements().size(), 1u);
}

TEST_F(PerformanceMetricsLoggerTest, RestartAndLastMeasurement) {
  PerformanceMetricsLoggerProvider provider;
  auto metrics = provider.createLogger(PerformanceMetric::usbRead1200Baud);
  EXPECT_EQ(provider.lastLogger(), metrics);
  metrics->start();
  clock.advance(milliseconds(500));
  metrics->start();  // restarts
  // The 500 ms before the restart are discarded: the measurement runs from .500 to .620, which is
  // 120 ms, and over 4 points averages 30 ms.
  const auto start = clock.now();
  clock.advance(milliseconds(120));
  metrics->stop(4);
  auto last = metrics->getLastLoggedMetric();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(*last, (LoggedPerformanceMetric{PerformanceMetric::usbRead1200Baud, start, start + milliseconds(120), 4}));
  EXPECT_EQ(last->totalDuration(), milliseconds(120));
  EXPECT_EQ(last->averageDurationMsPerDataPoint(), 30.0);
  EXPECT_EQ(last->toString(),
            "LoggedPerformanceMetric(metric: PerformanceMetric.usbRead1200Baud, startTime: 2026-12-16T00:00:00.500Z, "
            "stopTime: 2026-12-16T00:00:00.620Z, numberOfDataPoints: 4)");
  auto other = provider.createLogger(PerformanceMetric::sampleDataUpload);
  EXPECT_EQ(provider.lastLogger(), other);
  // Measurements belong to the single logger, so a new one from the same provider starts with
  // none.
  EXPECT_FALSE(other->getLastLoggedMetric().has_value());
}

}  // namespace
}  // namespace halvex::logging
