/*
 * Puts typed repositories over the cloud's device and ownership calls: one class holds the raw
 * ownership requests, and two others wrap requests into Results for the application. The two
 * repositories need a common DeviceApiFactory, so that an ownership change made through one clears
 * what the other would reuse.
 */
#pragma once
#include <memory>

#include "application/cloud_communication/cloud_device.h"
#include "cloud_communication/api_factory/device_api_factory.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// Ownership calls on the cloud API: the hybrid token, remote logout on 401 and 403; the
// correlation id of the current operation goes with each call.
class DeviceOwnershipApi {
public:
  // client must not be null; the calls use it unchecked.
  explicit DeviceOwnershipApi(std::shared_ptr<HalvexHttpClient> client) : client_(std::move(client)) {}
  QCoro::Task<ClaimingResponse> claimDevice(std::string serialNumber, std::string authorizationCode,
                                            std::string correlationId);
  QCoro::Task<DeviceTransfer> transferDevice(std::string deviceId, std::string receiverId, bool withData,
                                             std::string correlationId);
  QCoro::Task<void> acceptDeviceTransfer(std::string transferId, std::string correlationId);

private:
  std::shared_ptr<HalvexHttpClient> client_;
};

// Works on a device through the DeviceApi granted for it. The identity is passed by value because
// the coroutines still need it after a suspension.
class CloudDeviceRepositoryImpl final : public CloudDeviceRepository {
public:
  explicit CloudDeviceRepositoryImpl(std::shared_ptr<DeviceApiFactory> apis, logging::LoggerPtr logger = nullptr);
  QCoro::Task<Result<HalvexCloudDevice, CloudError>> getDevice(CloudDeviceIdentity device) override;
  // buildBody runs at most once, after a new read of the device, and receives that read's
  // hasOwner.
  QCoro::Task<Result<Done, CloudError>> uploadDeviceData(CloudDeviceIdentity device,
                                                         std::function<std::string(bool hasOwner)> buildBody) override;
  QCoro::Task<Result<Done, CloudError>> publishNetworkOfDevices(CloudDeviceIdentity device, std::string body) override;
  // The returned code is what CloudClientRepositoryImpl::claimDevice passes on as the
  // authorization code; validForMinutes is handed over and not enforced here.
  QCoro::Task<Result<ClaimingClearance, CloudError>> requestClaimingClearance(CloudDeviceIdentity device) override;

private:
  std::shared_ptr<DeviceApiFactory> apis_;
  logging::LoggerPtr logger_;
};

// Claims and transfers devices; asks clients_ for the ownership client on each call and uses apis_
// only to drop cached device APIs.
class CloudClientRepositoryImpl final : public CloudClientRepository {
public:
  CloudClientRepositoryImpl(std::shared_ptr<ClientApiFactory> clients, std::shared_ptr<DeviceApiFactory> apis)
      : clients_(std::move(clients)), apis_(std::move(apis)) {}
  QCoro::Task<Result<ClaimingResponse, CloudError>> claimDevice(ClaimingClearance clearance,
                                                                CloudDeviceIdentity device) override;
  QCoro::Task<Result<DeviceTransfer, CloudError>> transferDevice(std::string deviceId, CloudDeviceIdentity device,
                                                                 std::string receiverId, bool withData) override;
  QCoro::Task<Result<Done, CloudError>> acceptDeviceTransfer(CloudDeviceIdentity device, std::string transferId) override;

private:
  std::shared_ptr<ClientApiFactory> clients_;
  std::shared_ptr<DeviceApiFactory> apis_;
};

// The per-device API's view of a device.
DeviceApiRequest deviceApiRequestOf(const CloudDeviceIdentity& device);

ioc::ServiceCollection& addCloudDeviceRepository(ioc::ServiceCollection& services);
ioc::ServiceCollection& addCloudClientRepository(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
