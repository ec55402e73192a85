#pragma once
#include <chrono>
#include <string>

#include "shared/async/clock.h"

namespace halvex::logging {

enum class PerformanceMetric {
  poweredNfcRead,
  poweredNfcWrite,
  powerlessNfcRead,
  powerlessNfcWrite,
  sampleDataUpload,
  usbRead1200Baud,
  usbRead9600Baud,
  usbRead38400Baud,
  usbWrite1200Baud,
  usbWrite9600Baud,
  usbWrite38400Baud,
};

struct PerformanceMetricInfo {
  const char* memberName;
  const char* displayName;
  int maxDurationMs;  // the system's expected bound
  bool perDataPoint;  // whether the bound is per data point
};

const PerformanceMetricInfo& metricInfo(PerformanceMetric metric);

// One timed operation.
struct LoggedPerformanceMetric {
  PerformanceMetric metric;
  Clock::TimePoint startTime;
  Clock::TimePoint stopTime;
  int numberOfDataPoints = 0;

  int64_t totalDurationMs() const;
  std::chrono::milliseconds totalDuration() const { return std::chrono::milliseconds(totalDurationMs()); }
  // Total per data point (the total below one data point), rounded to two decimals.
  double averageDurationMsPerDataPoint() const;
  std::string toString() const;
  bool operator==(const LoggedPerformanceMetric&) const = default;
};

// 12 for a whole number, else its decimals (12.35).
std::string formatAverage(double value);

}  // namespace halvex::logging
