/*
 * Sends queued device requests through the cloud API and translates its answers into the outcome
 * the job service understands. Each upload builds the device identity from the request's device
 * info, awaits the call and returns none on success, or an UploadFailure made by uploadFailureOf.
 */
#include "application/device_data/cloud_device_uploads.h"

namespace halvex::device_data {

cloud::CloudDeviceIdentity cloudIdentityOf(const DeviceInfoDto& info) {
  return {info.nfcId, info.sic, info.serialNumber, info.correlationId, info.toJson().dump()};
}

UploadFailure uploadFailureOf(const cloud::CloudError& error) {
  UploadFailure failure;
  const auto& e = error.exception();
  // An unknown status stays out of the failure, just as if no status had come.
  if (e.statusCode() && *e.statusCode() != HalvexHttpStatusCode::unknown) failure.httpStatus = http_status::code(*e.statusCode());
  failure.notAuthorized = error.is<cloud::NotAuthorizedException>() || error.is<cloud::ForbiddenException>();
  failure.message = e.what();
  failure.error = error.pointer();
  return failure;
}

QCoro::Task<UploadOutcome> CloudDeviceUploads::uploadDeviceData(DeviceDataRequest request) {
  const UploadDeviceDataRequestDto dto = request.request;
  // The body depends on hasOwner, which the callee supplies, so a builder is passed instead of
  // finished text. It owns a copy of the data.
  std::function<std::string(bool)> buildBody = [dto](bool hasOwner) { return dto.toUploadJson(hasOwner).dump(); };
  auto task = devices_->uploadDeviceData(cloudIdentityOf(request.deviceInfo), std::move(buildBody));
  auto result = co_await std::move(task);
  if (result.isSuccess()) co_return std::nullopt;
  co_return uploadFailureOf(*result.errorResponse());
}

QCoro::Task<UploadOutcome> CloudDeviceUploads::publishNetworkOfDevices(DeviceNetworkRequest request) {
  auto task = devices_->publishNetworkOfDevices(cloudIdentityOf(request.deviceInfo), request.request.toJson().dump());
  auto result = co_await std::move(task);
  if (result.isSuccess()) co_return std::nullopt;
  co_return uploadFailureOf(*result.errorResponse());
}

}  // namespace halvex::device_data
