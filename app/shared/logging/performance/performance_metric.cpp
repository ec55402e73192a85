/*
 * Supplies the fixed names and limits of the performance metrics and the arithmetic on a timed
 * operation. Start and stop become whole milliseconds, then an average per data point, which
 * formatAverage turns into text for a log line.
 */
#include "shared/logging/performance/performance_metric.h"

#include <cmath>
#include <cstdio>

#include "shared/logging/appenders/default_formatter.h"

namespace halvex::logging {

const PerformanceMetricInfo& metricInfo(PerformanceMetric metric) {
  // Indexed by the enumerator's value, so the rows must stay in the order of PerformanceMetric,
  // and a new enumerator needs its row at the same position.
  static const PerformanceMetricInfo table[] = {
      {"poweredNfcRead", "Powered NFC Read", 50, true},
      {"poweredNfcWrite", "Powered NFC Write", 50, true},
      {"powerlessNfcRead", "Powerless NFC Read", 1, true},
      {"powerlessNfcWrite", "Powerless NFC Write", 1, true},
      {"sampleDataUpload", "Sample Data Upload", 1000, false},
      {"usbRead1200Baud", "USB Read with 1200 Baud Rate", 1100, true},
      {"usbRead9600Baud", "USB Read with 9600 Baud Rate", 160, true},
      {"usbRead38400Baud", "USB Read with 38400 Baud Rate", 40, true},
      {"usbWrite1200Baud", "USB Write with 1200 Baud Rate", 1100, true},
      {"usbWrite9600Baud", "USB Write with 9600 Baud Rate", 160, true},
      {"usbWrite38400Baud", "USB Write with 38400 Baud Rate", 40, true},
  };
  return table[static_cast<size_t>(metric)];
}

int64_t LoggedPerformanceMetric::totalDurationMs() const {
  // The cast drops the fraction: 12.9 ms counts as 12.
  return std::chrono::duration_cast<std::chrono::milliseconds>(stopTime - startTime).count();
}

double LoggedPerformanceMetric::averageDurationMsPerDataPoint() const {
  double total = static_cast<double>(totalDurationMs());
  // 100 ms over 3 points gives 33.333, which the next line rounds to 33.33. With 0 points the
  // total itself is the average, so nothing is divided by zero.
  double average = numberOfDataPoints < 1 ? total : total / numberOfDataPoints;
  return std::round(average * 100) / 100;  // std::round rounds half away from zero
}

std::string formatAverage(double value) {
  char buffer[64];
  // Averages have at most two decimals, and 15 significant digits print 12.35 without the binary
  // rounding tail; %g also drops trailing zeros, so 12.50 becomes 12.5.
  if (value == std::floor(value)) std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

std::string LoggedPerformanceMetric::toString() const {
  return std::string("LoggedPerformanceMetric(metric: PerformanceMetric.") + metricInfo(metric).memberName +
         ", startTime: " + formatIso8601Utc(startTime) + ", stopTime: " + formatIso8601Utc(stopTime) +
         ", numberOfDataPoints: " + std::to_string(numberOfDataPoints) + ")";
}

}  // namespace halvex::logging
