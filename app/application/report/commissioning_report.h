#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "application/report/mid_report.h"
#include "domain/units/unit.h"
#include "domain/workflows/device_configuration.h"

namespace halvex::report {

// The unit names a commissioning report is written in: each unit's member name ("m3PerHour").
struct CommissioningReportUnits {
  std::string volume, airFlow, waterFlow, pressure, temperature, temperatureDifference, power, energy;

  static CommissioningReportUnits fromUnits(units::Unit airFlow, units::Unit energy, units::Unit power, units::Unit pressure,
                                            units::Unit temperature, units::Unit temperatureDifference, units::Unit volume,
                                            units::Unit waterFlow);
  nlohmann::ordered_json toJson() const;
  bool operator==(const CommissioningReportUnits&) const = default;
};

// What the cloud makes a commissioning report from.
struct CommissioningReportRequest {
  nlohmann::ordered_json data;  // cloud id to value
  std::string dataProfileId;
  device_data::DeviceInfo device;
  std::string language;
  std::int64_t timestamp = 0;  // milliseconds since 1970-01-01 UTC
  std::string timeZone;
  CommissioningReportUnits units;

  // {"dataprofileId", "timestamp", "language", "timezone", "units", "data"}
  nlohmann::ordered_json toJson() const;
};

// A new commissioning report from the device's current values, in the user's units (the report's
// defaults where the user chose none); the PDF as the cloud sent it, none when it sent nothing.
class CreateCommissioningReportUseCase {
public:
  struct Input {
    device_data::DeviceInfo device;
    DeviceConfiguration configuration;
    std::shared_ptr<ReportRepository> reports;
    std::string language;
    std::string timeZone;
    units::UnitSettings unitSettings;
  };
  explicit CreateCommissioningReportUseCase(Input input) : input_(std::move(input)) {}

  CommissioningReportRequest request() const;
  // Holds what it needs itself: the use case object may go before the call ends.
  QCoro::Task<Result<std::optional<ReportFile>, cloud::CloudError>> execute() const;

private:
  static QCoro::Task<Result<std::optional<ReportFile>, cloud::CloudError>> create(std::shared_ptr<ReportRepository> reports,
                                                                                  CommissioningReportRequest request);
  Input input_;
};

}  // namespace halvex::report
