#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "halvex_logging/logger.h"
#include "shared/logging/performance/performance_metric.h"

namespace halvex::logging {

// Times one device operation at a time and logs its duration per data point.
class PerformanceMetricsLogger {
public:
  virtual ~PerformanceMetricsLogger() = default;
  // Starts (or restarts) a measurement.
  virtual void start() = 0;
  virtual void stop(int numberOfDataPoints) = 0;
  virtual std::optional<LoggedPerformanceMetric> getLastLoggedMetric() const = 0;
};

class PerformanceMetricsLoggerImpl final : public PerformanceMetricsLogger {
public:
  // logger: its own "PerformanceMetricsLogger" logger unless given.
  explicit PerformanceMetricsLoggerImpl(PerformanceMetric metric, LoggerPtr logger = nullptr);
  void start() override;
  void stop(int numberOfDataPoints) override;
  std::optional<LoggedPerformanceMetric> getLastLoggedMetric() const override;
  PerformanceMetric metric() const { return metric_; }
  const std::vector<LoggedPerformanceMetric>& measurements() const { return measurements_; }

private:
  PerformanceMetric metric_;
  LoggerPtr logger_;
  std::vector<LoggedPerformanceMetric> measurements_;
  std::optional<Clock::TimePoint> startTime_;
};

class PerformanceMetricsLoggerProvider {
public:
  // The metric lines go to `logger` when given (tests read them there).
  explicit PerformanceMetricsLoggerProvider(LoggerPtr logger = nullptr) : logger_(std::move(logger)) {}
  std::shared_ptr<PerformanceMetricsLogger> createLogger(PerformanceMetric metric);
  // The logger created last, or none.
  std::shared_ptr<PerformanceMetricsLogger> lastLogger() const { return last_; }

private:
  LoggerPtr logger_;
  std::shared_ptr<PerformanceMetricsLogger> last_;
};

}  // namespace halvex::logging
