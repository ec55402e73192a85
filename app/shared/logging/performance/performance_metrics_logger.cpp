/*
 * Times an operation between start and stop and logs its duration beside the metric's limit. Each
 * completed measurement is also kept in a list, from which getLastLoggedMetric takes the newest.
 * The provider makes such loggers around one output logger and remembers the last it made.
 */
#include "shared/logging/performance/performance_metrics_logger.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::logging {

PerformanceMetricsLoggerImpl::PerformanceMetricsLoggerImpl(PerformanceMetric metric, LoggerPtr logger)
    : metric_(metric),
      logger_(logger ? std::move(logger) : LoggerFactoryInstance::getLoggerByName("PerformanceMetricsLogger")) {}

// A second start before a stop replaces the first time, so the earlier span is lost.
void PerformanceMetricsLoggerImpl::start() { startTime_ = clockNow(); }

void PerformanceMetricsLoggerImpl::stop(int numberOfDataPoints) {
  const auto& info = metricInfo(metric_);
  // Without a start there is no span to measure: the error is logged and no measurement is stored.
  if (!startTime_) {
    logger_->error(std::string("Trying to stop logging for ") + info.displayName + ", but it was not started.");
    return;
  }
  LoggedPerformanceMetric measurement{metric_, *startTime_, clockNow(), numberOfDataPoints};
  measurements_.push_back(measurement);
  // MessageTemplateImpl pairs names and arguments by position, so the argument list must follow
  // the order of the placeholders in both texts.
  logger_->info(info.perDataPoint
                    ? "{Name} took {Duration} ms for {NumberOfDataPoints} data point(s) (Average duration: "
                      "{AvgDuration} ms/data point, System Metric: Max. {MaxDuration} ms/data point)."
                    : "{Name} took {Duration} ms for {NumberOfDataPoints} data point(s) (Average duration: "
                      "{AvgDuration} ms/data point, System Metric: Max. {MaxDuration} ms).",
                {info.displayName, std::to_string(measurement.totalDurationMs()), std::to_string(numberOfDataPoints),
                 formatAverage(measurement.averageDurationMsPerDataPoint()), std::to_string(info.maxDurationMs)});
  // Makes a second stop without a new start report the error instead of measuring again from the
  // old time.
  startTime_.reset();
}

std::optional<LoggedPerformanceMetric> PerformanceMetricsLoggerImpl::getLastLoggedMetric() const {
  for (auto it = measurements_.rbegin(); it != measurements_.rend(); ++it)
    if (it->metric == metric_) return *it;
  return std::nullopt;
}

std::shared_ptr<PerformanceMetricsLogger> PerformanceMetricsLoggerProvider::createLogger(PerformanceMetric metric) {
  last_ = std::make_shared<PerformanceMetricsLoggerImpl>(metric, logger_);
  return last_;
}

}  // namespace halvex::logging
