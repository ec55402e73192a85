#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <QCoro/QCoroTask>

#include "cloud_communication/base/http/default_http_client.h"

namespace halvex::cloud {

// The cloud's record of a device, from its per-device API.
struct HalvexCloudDeviceDto {
  std::string deviceId;
  std::optional<std::string> ownerId;
  bool claimingProtectionActive = false;
  bool hasOwner = false;
  static HalvexCloudDeviceDto fromJson(const std::string& text);
};

struct ClaimingClearanceDto {
  std::string code;
  long validForMinutes = 0;
  static ClaimingClearanceDto fromJson(const std::string& text);
};

// The per-device API that the mobile broker granted for one device. The correlation id goes with
// each call, from the operation that makes it.
class DeviceApi {
public:
  DeviceApi(std::shared_ptr<HalvexHttpClient> client, std::string deviceId)
      : client_(std::move(client)), deviceId_(std::move(deviceId)) {}
  const std::string& deviceId() const { return deviceId_; }
  const HalvexHttpClient& client() const { return *client_; }

  QCoro::Task<HalvexCloudDeviceDto> getDevice();
  QCoro::Task<void> uploadDeviceData(std::string body, std::string correlationId);
  QCoro::Task<void> publishNetworkOfDevices(std::string body, std::string correlationId);
  QCoro::Task<ClaimingClearanceDto> requestClaimingClearance();
  std::string toString() const { return "DeviceApi(deviceId: " + deviceId_ + ")"; }

private:
  std::string path(const std::string& suffix = "") const;
  std::shared_ptr<HalvexHttpClient> client_;
  std::string deviceId_;
};

}  // namespace halvex::cloud
