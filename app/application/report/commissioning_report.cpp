/*
 * Builds a commissioning report request from a device configuration's sample values and the user's
 * units, sends it through the report repository and turns the answer into an optional file. The
 * request is built completely before the asynchronous part starts, so the wait depends on neither
 * the use case object nor its input. A cloud error is passed on as an error result, while an
 * answer without content is a success without a file.
 */
#include "application/report/commissioning_report.h"

#include "application/device_data/device_data_request.h"

namespace halvex::report {

namespace {

// Drops everything up to the first dot, so "Unit.m3" gives "m3"; text without a dot is returned
// whole.
std::string memberName(units::Unit unit) {
  const std::string text = units::toString(unit);  // "Unit.m3"
  const auto dot = text.find('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

units::Unit unitOf(const units::UnitSettings& settings, units::UnitCategory category, units::Unit fallback) {
  const auto found = settings.find(category);
  return found == settings.end() ? fallback : found->second;
}

}  // namespace

// The parameters are in another order than the members filled below, and all of them have the same
// type. A swapped pair would compile and label values with the wrong unit, so check both orders
// when adding one.
CommissioningReportUnits CommissioningReportUnits::fromUnits(units::Unit airFlow, units::Unit energy, units::Unit power,
                                                             units::Unit pressure, units::Unit temperature,
                                                             units::Unit temperatureDifference, units::Unit volume,
                                                             units::Unit waterFlow) {
  return {memberName(volume),      memberName(airFlow), memberName(waterFlow),
          memberName(pressure),    memberName(temperature), memberName(temperatureDifference),
          memberName(power),       memberName(energy)};
}

nlohmann::ordered_json CommissioningReportUnits::toJson() const {
  // A list made up only of pairs that start with a string becomes a JSON object, and ordered_json
  // keeps the pairs in this order.
  return {{"Volume", volume},
          {"AirFlow", airFlow},
          {"WaterFlow", waterFlow},
          {"Pressure", pressure},
          {"Temperature", temperature},
          {"TemperatureDifference", temperatureDifference},
          {"Power", power},
          {"Energy", energy}};
}

// The device travels in the request but is not part of this JSON. Note the spelling of the key
// "dataprofileId", which differs from the member's.
nlohmann::ordered_json CommissioningReportRequest::toJson() const {
  return {{"dataprofileId", dataProfileId}, {"timestamp", timestamp}, {"language", language},
          {"timezone", timeZone},           {"units", units.toJson()}, {"data", data}};
}

CommissioningReportRequest CreateCommissioningReportUseCase::request() const {
  using units::Unit;
  using units::UnitCategory;
  const auto& s = input_.unitSettings;
  CommissioningReportRequest request;
  request.units = CommissioningReportUnits::fromUnits(
      unitOf(s, UnitCategory::airFlow, Unit::m3PerHour), unitOf(s, UnitCategory::energy, Unit::kilowattHour),
      unitOf(s, UnitCategory::power, Unit::kilowatt), unitOf(s, UnitCategory::pressure, Unit::pascal),
      unitOf(s, UnitCategory::temperature, Unit::degreeCelsius),
      unitOf(s, UnitCategory::temperatureDelta, Unit::differentialCelsius), unitOf(s, UnitCategory::volume, Unit::m3),
      unitOf(s, UnitCategory::waterFlow, Unit::m3PerHour));
  const auto& configuration = input_.configuration;
  request.data = nlohmann::ordered_json::object();
  const auto properties = device_data::DataSamplePropertyExtractor::extractProperties(configuration);
  for (const auto& [cloudId, value] : device_data::DataSampleValueMapper::getAllSampleData(properties))
    request.data[cloudId] = device_data::cloudValueToJson(value);
  // A configuration without metadata counts as not powered and is reported as 1. The value is set
  // after the samples, so it replaces a sample with the same key.
  const bool powered = configuration.metadata() && configuration.metadata()->isPowered();
  request.data["NfcDevicePoweredState"] = powered ? 2 : 1;
  // Without a device profile the id stays an empty string.
  if (configuration.deviceProfile()) request.dataProfileId = configuration.deviceProfile()->dataProfile().toString();
  request.device = input_.device;
  request.language = input_.language;
  request.timestamp = device_data::millisecondsSinceEpoch(configuration.creationTime());
  request.timeZone = input_.timeZone;
  return request;
}

// A plain function, not a coroutine: request() reads input_ while the object still exists, and the
// static create then owns the request and a share of the repository in its own frame.
QCoro::Task<Result<std::optional<ReportFile>, cloud::CloudError>> CreateCommissioningReportUseCase::execute() const {
  return create(input_.reports, request());
}

QCoro::Task<Result<std::optional<ReportFile>, cloud::CloudError>> CreateCommissioningReportUseCase::create(
    std::shared_ptr<ReportRepository> reports, CommissioningReportRequest request) {
  using R = Result<std::optional<ReportFile>, cloud::CloudError>;
  auto creating = reports->createCommissioningReport(std::move(request));
  auto created = co_await std::move(creating);
  if (created.isError()) co_return R::error(*created.errorResponse());
  std::optional<ReportFile> file;
  // A file whose content is empty is treated like no file at all, so callers need to test only the
  // optional.
  if (created.successResponse() && !created.successResponse()->content.empty()) file = *created.successResponse();
  co_return R::success(std::move(file));
}

}  // namespace halvex::report
