/*
 * Calls the cloud's per-device endpoints and reads the JSON answers into DTOs. Request paths are
 * built by path() from the stored device id, and failures of the client or the parser pass through
 * as exceptions, which the caller has to handle.
 */
#include "cloud_communication/device/device_api.h"

namespace halvex::cloud {
namespace {
HttpHeaders defaultHeaders(const std::string& correlationId) {
  return {{"Content-Type", "application/json"}, {"X-Correlation-ID", correlationId}};
}
}  // namespace

HalvexCloudDeviceDto HalvexCloudDeviceDto::fromJson(const std::string& text) {
  const auto json = nlohmann::json::parse(text);
  HalvexCloudDeviceDto dto;
  dto.deviceId = json.at("deviceId").get<std::string>();
  // A missing key and an explicit null both mean no owner id; the other three fields are required,
  // and at() throws without them.
  if (json.contains("ownerId") && !json["ownerId"].is_null()) dto.ownerId = json["ownerId"].get<std::string>();
  dto.claimingProtectionActive = json.at("claimingProtectionActive").get<bool>();
  dto.hasOwner = json.at("hasOwner").get<bool>();
  return dto;
}

ClaimingClearanceDto ClaimingClearanceDto::fromJson(const std::string& text) {
  const auto json = nlohmann::json::parse(text);
  // Takes any JSON number and cuts off the fraction, so 14.9 gives 14; a string such as "15"
  // throws type_error 302.
  const auto& minutes = json.at("validForMinutes");
  if (!minutes.is_number()) throw nlohmann::json::type_error::create(302, "validForMinutes must be a number", &json);
  return {json.at("code").get<std::string>(), static_cast<long>(minutes.get<double>())};
}

// The device id from the cloud is one path segment, whatever it holds.
std::string DeviceApi::path(const std::string& suffix) const { return "devices/" + encodeUriComponent(deviceId_) + suffix; }

QCoro::Task<HalvexCloudDeviceDto> DeviceApi::getDevice() {
  std::string target = path();
  HalvexHttpResponse response = co_await client_->get(std::move(target));
  HalvexCloudDeviceDto dto = HalvexCloudDeviceDto::fromJson(response.body);
  co_return dto;
}

// The body goes out unchanged and must already be JSON, as the header declares. The answer is
// ignored; a failure shows only as an exception.
QCoro::Task<void> DeviceApi::uploadDeviceData(std::string body, std::string correlationId) {
  std::string target = path("/data");
  HttpHeaders headers = defaultHeaders(correlationId);
  co_await client_->post(std::move(target), std::move(body), std::move(headers));
}

QCoro::Task<void> DeviceApi::publishNetworkOfDevices(std::string body, std::string correlationId) {
  std::string target = path("/networks");
  HttpHeaders headers = defaultHeaders(correlationId);
  co_await client_->post(std::move(target), std::move(body), std::move(headers));
}

QCoro::Task<ClaimingClearanceDto> DeviceApi::requestClaimingClearance() {
  std::string target = path("/claimingClearance");
  // The call has no parameters, but an empty body would not be valid JSON, so an empty object is
  // sent.
  std::string body = "{}";
  HttpHeaders headers{{"Content-Type", "application/json"}};
  HalvexHttpResponse response = co_await client_->post(std::move(target), std::move(body), std::move(headers));
  ClaimingClearanceDto dto = ClaimingClearanceDto::fromJson(response.body);
  co_return dto;
}

}  // namespace halvex::cloud
