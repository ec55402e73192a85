#pragma once
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "shared/results/result.h"

namespace halvex::cloud {

// How a device is known to its per-device API: the cache key of its grant (NFC id, SIC, serial
// number), the correlation id of the current operation and its JSON record for the broker.
struct CloudDeviceIdentity {
  std::string nfcId;
  std::string sic;
  std::string serialNumber;
  std::string correlationId;
  std::string deviceJson;  // the device's record as sent to the cloud
};

struct HalvexCloudDevice {
  std::string deviceId;
  bool hasOwner = false;
  std::optional<std::string> ownerId;
  bool claimingProtectionActive = false;
  bool operator==(const HalvexCloudDevice&) const = default;
  std::string toString() const;
};

struct ClaimingClearance {
  std::string code;
  long validForMinutes = 0;
  bool operator==(const ClaimingClearance&) const = default;
  std::string toString() const;
};

struct ClaimingResponse {
  std::string id;
  std::string displayName;
  std::string serialNumber;
  bool operator==(const ClaimingResponse&) const = default;
  std::string toString() const;
};

struct DeviceTransfer {
  std::string id;
  bool operator==(const DeviceTransfer&) const = default;
  std::string toString() const { return "DeviceTransfer(id: " + id + ")"; }
};

// Nothing, for operations that succeed without a value.
struct Done {
  bool operator==(const Done&) const = default;
};

// The device's own per-device API (through the broker's grant).
class CloudDeviceRepository {
public:
  virtual ~CloudDeviceRepository() = default;
  // A failed read is retried once with a fresh grant.
  virtual QCoro::Task<Result<HalvexCloudDevice, CloudError>> getDevice(CloudDeviceIdentity device) = 0;
  // Reads the device's cloud record first; `buildBody` then makes the upload's JSON for whether
  // the device has an owner (privacy-relevant values only go up for owned devices).
  virtual QCoro::Task<Result<Done, CloudError>> uploadDeviceData(CloudDeviceIdentity device,
                                                                 std::function<std::string(bool hasOwner)> buildBody) = 0;
  virtual QCoro::Task<Result<Done, CloudError>> publishNetworkOfDevices(CloudDeviceIdentity device, std::string body) = 0;
  virtual QCoro::Task<Result<ClaimingClearance, CloudError>> requestClaimingClearance(CloudDeviceIdentity device) = 0;
};

// Ownership calls on behalf of the signed-in user.
class CloudClientRepository {
public:
  virtual ~CloudClientRepository() = default;
  virtual QCoro::Task<Result<ClaimingResponse, CloudError>> claimDevice(ClaimingClearance clearance,
                                                                        CloudDeviceIdentity device) = 0;
  // A receiver that is no valid user or group (answer 400) gives InvalidUserOrGroupException.
  virtual QCoro::Task<Result<DeviceTransfer, CloudError>> transferDevice(std::string deviceId, CloudDeviceIdentity device,
                                                                         std::string receiverId, bool withData) = 0;
  virtual QCoro::Task<Result<Done, CloudError>> acceptDeviceTransfer(CloudDeviceIdentity device, std::string transferId) = 0;
};

}  // namespace halvex::cloud
