/*
 * Declares the adapter between the job service's upload interface and the cloud API's device
 * repository, plus the two conversions it uses: device info to cloud identity, and cloud error to
 * upload failure.
 */
#pragma once
#include <memory>

#include "application/cloud_communication/cloud_device.h"
#include "application/device_data/device_data_job_service.h"

namespace halvex::device_data {

// Queued requests sent through the per-device cloud API.
class CloudDeviceUploads final : public CloudDeviceRepository {
public:
  explicit CloudDeviceUploads(std::shared_ptr<cloud::CloudDeviceRepository> devices) : devices_(std::move(devices)) {}
  QCoro::Task<UploadOutcome> uploadDeviceData(DeviceDataRequest request) override;
  QCoro::Task<UploadOutcome> publishNetworkOfDevices(DeviceNetworkRequest request) override;

private:
  // Dereferenced without a check, so the constructor needs a non-null pointer.
  std::shared_ptr<cloud::CloudDeviceRepository> devices_;
};

cloud::CloudDeviceIdentity cloudIdentityOf(const DeviceInfoDto& info);
UploadFailure uploadFailureOf(const cloud::CloudError& error);

}  // namespace halvex::device_data
