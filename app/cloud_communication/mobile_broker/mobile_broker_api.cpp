/*
 * Asks the mobile broker for access to one device's API and parses the grant. The request carries
 * the configured broker id and the device record; the answer must hold the endpoint and
 * credentials.
 */
#include "cloud_communication/mobile_broker/mobile_broker_api.h"

#include <stdexcept>

namespace halvex::cloud {

DeviceApiAccessDto DeviceApiAccessDto::fromJson(const std::string& text) {
  const auto json = nlohmann::json::parse(text);
  const auto& auth = json.at("authentication");
  return DeviceApiAccessDto{json.at("deviceId").get<std::string>(), json.at("apiEndpoint").get<std::string>(),
                            {auth.at("type").get<std::string>(), auth.at("credentials").get<std::string>(),
                             auth.at("validUntil").get<std::string>()}};
}

QCoro::Task<DeviceApiAccessDto> MobileBrokerApi::requestDeviceApiAccess(DeviceApiRequest request) {
  // The ordered variant writes keys in the order they are assigned: brokerId, api, device.
  nlohmann::ordered_json body;
  body["brokerId"] = brokerId_;
  // The double braces make an object; a single pair would give the array ["name", "device-api"].
  body["api"] = {{"name", "device-api"}};
  body["device"] = request.device;
  std::string path = "/api/v3/mobilebroker/access";
  std::string text = body.dump();
  HttpHeaders headers{{"Content-Type", "application/json"}, {"X-Correlation-ID", request.correlationId}};
  HalvexHttpResponse response = co_await client_->post(std::move(path), std::move(text), std::move(headers));
  DeviceApiAccessDto access = DeviceApiAccessDto::fromJson(response.body);
  co_return access;
}

}  // namespace halvex::cloud
