#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <QCoro/QCoroTask>

#include "cloud_communication/base/http/default_http_client.h"

namespace halvex::cloud {

// Identifies a device for its per-device API. Grants are cached by NFC id, SIC and serial number;
// the correlation id is that of the current operation; `device` is the device's JSON record as
// the broker wants it ("nfcId", "sic", "serialNumber", "correlationId", ...).
struct DeviceApiRequest {
  std::string nfcId;
  std::string sic;
  std::string serialNumber;
  std::string correlationId;
  nlohmann::json device;
};

struct DeviceAuthenticationDto {
  std::string type;
  std::string credentials;
  std::string validUntil;  // ISO-8601
};

struct DeviceApiAccessDto {
  std::string deviceId;
  std::string apiEndpoint;
  DeviceAuthenticationDto authentication;
  // Every key required; std::runtime_error (or a JSON type error) otherwise.
  static DeviceApiAccessDto fromJson(const std::string& text);
};

class MobileBrokerApi {
public:
  MobileBrokerApi(std::shared_ptr<HalvexHttpClient> client, std::string brokerId)
      : client_(std::move(client)), brokerId_(std::move(brokerId)) {}
  // POST "/api/v3/mobilebroker/access" {"brokerId", "api": {"name": "device-api"}, "device"}.
  QCoro::Task<DeviceApiAccessDto> requestDeviceApiAccess(DeviceApiRequest request);

private:
  std::shared_ptr<HalvexHttpClient> client_;
  std::string brokerId_;
};

}  // namespace halvex::cloud
