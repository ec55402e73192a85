/*
 * Turns calls on a cloud device into Result values. Reads, uploads and clearance requests go
 * through a DeviceApi that the factory supplies for the device, while claims and transfers go
 * through a DeviceOwnershipApi built for the single call. The HTTP exceptions a method catches
 * come back as a CloudError, but JSON errors from a malformed answer leave the coroutine. After a
 * successful claim, transfer request or acceptance the cached DeviceApi is removed, so that the
 * next device call goes through the factory again.
 */
#include "cloud_communication/device/cloud_device_repositories.h"

#include <nlohmann/json.hpp>

#include "shared/logging/logger_factory_instance.h"

namespace halvex::cloud {
namespace {

HttpHeaders jsonHeaders(const std::string& correlationId) {
  return {{"Content-Type", "application/json"}, {"X-Correlation-ID", correlationId}};
}

HalvexCloudDevice deviceOf(const HalvexCloudDeviceDto& dto) {
  return HalvexCloudDevice{dto.deviceId, dto.hasOwner, dto.ownerId, dto.claimingProtectionActive};
}

}  // namespace

// Throws a nlohmann parse error when deviceJson is not valid JSON; the repositories' handlers take
// HTTP exceptions only, so that error reaches their caller.
DeviceApiRequest deviceApiRequestOf(const CloudDeviceIdentity& device) {
  return DeviceApiRequest{device.nfcId, device.sic, device.serialNumber, device.correlationId,
                          nlohmann::json::parse(device.deviceJson)};
}

QCoro::Task<ClaimingResponse> DeviceOwnershipApi::claimDevice(std::string serialNumber, std::string authorizationCode,
                                                              std::string correlationId) {
  // ordered_json writes keys in the order they are set, so the text starts with "op"; plain
  // nlohmann::json sorts them and would put "data" first. The pairs below become an object:
  // {"op":"ADD","data":{"serialNumber":"...","authorizationCode":"..."}}.
  nlohmann::ordered_json body;
  body["op"] = "ADD";
  body["data"] = {{"serialNumber", serialNumber}, {"authorizationCode", authorizationCode}};
  std::string path = "/api/v3/devices";
  std::string text = body.dump();
  HttpHeaders headers = jsonHeaders(correlationId);
  HalvexHttpResponse response = co_await client_->post(std::move(path), std::move(text), std::move(headers));
  const auto json = nlohmann::json::parse(response.body);
  co_return ClaimingResponse{json.at("id").get<std::string>(), json.at("displayName").get<std::string>(),
                             json.at("serialNumber").get<std::string>()};
}

QCoro::Task<DeviceTransfer> DeviceOwnershipApi::transferDevice(std::string deviceId, std::string receiverId,
                                                               bool withData, std::string correlationId) {
  nlohmann::ordered_json body;
  body["receiver"] = receiverId;
  body["withData"] = withData;
  std::string path = "/api/v3/devices/" + encodeUriComponent(deviceId) + "/transferRequest";
  std::string text = body.dump();
  HttpHeaders headers = jsonHeaders(correlationId);
  HalvexHttpResponse response = co_await client_->post(std::move(path), std::move(text), std::move(headers));
  const auto json = nlohmann::json::parse(response.body);
  json.at("state").get<std::string>();  // required
  co_return DeviceTransfer{json.at("transferId").get<std::string>()};
}

QCoro::Task<void> DeviceOwnershipApi::acceptDeviceTransfer(std::string transferId, std::string correlationId) {
  std::string path = "/api/v3/devicetransfers/" + encodeUriComponent(transferId) + "/state";
  // The body is the bare word, without the quotes that a JSON string needs, which is why the
  // content type is text/plain and jsonHeaders is not used.
  std::string body = "ACCEPTED";
  HttpHeaders headers{{"Content-Type", "text/plain"}, {"X-Correlation-ID", correlationId}};
  co_await client_->put(std::move(path), std::move(body), std::move(headers));
}

CloudDeviceRepositoryImpl::CloudDeviceRepositoryImpl(std::shared_ptr<DeviceApiFactory> apis, logging::LoggerPtr logger)
    : apis_(std::move(apis)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<CloudDeviceRepositoryImpl>()) {}

// Makes at most two attempts. If the first ends in an HTTP exception of whatever kind, the cached
// DeviceApi is dropped and the factory is asked again, which helps when the cached one has gone
// stale. If the second fails too, its error is returned and the first one's is lost.
QCoro::Task<Result<HalvexCloudDevice, CloudError>> CloudDeviceRepositoryImpl::getDevice(CloudDeviceIdentity device) {
  using R = Result<HalvexCloudDevice, CloudError>;
  const DeviceApiRequest request = deviceApiRequestOf(device);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<CloudError> failure;
    try {
      // The local shared_ptr keeps the DeviceApi alive while its coroutine is suspended, even if
      // the factory drops its own reference meanwhile.
      std::shared_ptr<DeviceApi> api = co_await apis_->getDeviceApi(request);
      HalvexCloudDeviceDto dto = co_await api->getDevice();
      co_return R::success(deviceOf(dto));
    } catch (const HalvexHttpException& e) {
      failure = cloudErrorFromHttpException(e);
    }
    if (attempt == 1) co_return R::error(*failure);
    logger_->debug("Removing cached device API and do retry to get device");
    apis_->removeCachedDeviceApi(request);
  }
  co_return R::error(CloudError::of(GeneralHalvexCloudException()));
}

// Reads the device first, because the body depends on whether it has an owner; if the read fails,
// buildBody is not called. Only the read has a retry: the upload itself is sent once, and its
// failure leaves the cached DeviceApi in place.
QCoro::Task<Result<Done, CloudError>> CloudDeviceRepositoryImpl::uploadDeviceData(
    CloudDeviceIdentity device, std::function<std::string(bool hasOwner)> buildBody) {
  using R = Result<Done, CloudError>;
  Result<HalvexCloudDevice, CloudError> cloudDevice = co_await getDevice(device);
  if (cloudDevice.isError()) co_return R::error(*cloudDevice.errorResponse());
  // Runs outside the try block, so whatever buildBody throws goes to the caller and is not turned
  // into a CloudError.
  std::string body = buildBody(cloudDevice.successResponse()->hasOwner);
  const DeviceApiRequest request = deviceApiRequestOf(device);
  try {
    std::shared_ptr<DeviceApi> api = co_await apis_->getDeviceApi(request);
    co_await api->uploadDeviceData(std::move(body), device.correlationId);
    co_return R::success(Done{});
  } catch (const NoInternetConnectionException&) {
    logger_->debug("Failed to upload device data job due to no internet connection");
    co_return R::error(CloudError::of(NoConnectionException::instance()));
  } catch (const GeneralHttpException& e) {
    logger_->debug("Failed to upload device data job to cloud with {Message}", {e.message().value_or("")});
    co_return R::error(cloudErrorFromHttpException(e));
  }
}

// Sends the given body once, with no prior getDevice and no retry; as in uploadDeviceData, a
// missing connection is reported as its own kind.
QCoro::Task<Result<Done, CloudError>> CloudDeviceRepositoryImpl::publishNetworkOfDevices(CloudDeviceIdentity device,
                                                                                         std::string body) {
  using R = Result<Done, CloudError>;
  const DeviceApiRequest request = deviceApiRequestOf(device);
  try {
    std::shared_ptr<DeviceApi> api = co_await apis_->getDeviceApi(request);
    co_await api->publishNetworkOfDevices(std::move(body), device.correlationId);
    co_return R::success(Done{});
  } catch (const NoInternetConnectionException&) {
    logger_->debug("Failed to publish network of devices data due to no internet connection");
    co_return R::error(CloudError::of(NoConnectionException::instance()));
  } catch (const GeneralHttpException& e) {
    logger_->debug("Failed to publish network of devices data to cloud with {Message}", {e.message().value_or("")});
    co_return R::error(cloudErrorFromHttpException(e));
  }
}

QCoro::Task<Result<ClaimingClearance, CloudError>> CloudDeviceRepositoryImpl::requestClaimingClearance(
    CloudDeviceIdentity device) {
  using R = Result<ClaimingClearance, CloudError>;
  const DeviceApiRequest request = deviceApiRequestOf(device);
  try {
    std::shared_ptr<DeviceApi> api = co_await apis_->getDeviceApi(request);
    ClaimingClearanceDto dto = co_await api->requestClaimingClearance();
    co_return R::success(ClaimingClearance{dto.code, dto.validForMinutes});
  } catch (const HalvexHttpException& e) {
    co_return R::error(cloudErrorFromHttpException(e));
  }
}

QCoro::Task<Result<ClaimingResponse, CloudError>> CloudClientRepositoryImpl::claimDevice(ClaimingClearance clearance,
                                                                                         CloudDeviceIdentity device) {
  using R = Result<ClaimingResponse, CloudError>;
  try {
    DeviceOwnershipApi api(clients_->deviceOwnershipClient());
    ClaimingResponse response = co_await api.claimDevice(device.serialNumber, clearance.code, device.correlationId);
    // Reached only after success: the claim changes the owner, so a DeviceApi obtained before it
    // is not kept for later calls. A failed claim skips this line and leaves the cache as it was.
    apis_->removeCachedDeviceApi(deviceApiRequestOf(device));
    co_return R::success(std::move(response));
  } catch (const HalvexHttpException& e) {
    co_return R::error(cloudErrorFromHttpException(e));
  }
}

// deviceId names the device in the request path, while device supplies the correlation id and the
// key for the cached DeviceApi. The two must describe the same device, which is not checked.
QCoro::Task<Result<DeviceTransfer, CloudError>> CloudClientRepositoryImpl::transferDevice(std::string deviceId,
                                                                                          CloudDeviceIdentity device,
                                                                                          std::string receiverId,
                                                                                          bool withData) {
  using R = Result<DeviceTransfer, CloudError>;
  try {
    DeviceOwnershipApi api(clients_->deviceOwnershipClient());
    DeviceTransfer transfer = co_await api.transferDevice(deviceId, receiverId, withData, device.correlationId);
    apis_->removeCachedDeviceApi(deviceApiRequestOf(device));
    co_return R::success(std::move(transfer));
  } catch (const HalvexHttpException& e) {
    // Checked before the general mapping, so that a 400 on this call reaches the caller as an
    // invalid user or group and other statuses keep their usual kind.
    if (e.statusCode() == HalvexHttpStatusCode::badRequest) co_return R::error(CloudError::of(InvalidUserOrGroupException()));
    co_return R::error(cloudErrorFromHttpException(e));
  }
}

// Takes the id of a requested transfer and sets that transfer's state to ACCEPTED; the cached
// DeviceApi goes only once the request has succeeded.
QCoro::Task<Result<Done, CloudError>> CloudClientRepositoryImpl::acceptDeviceTransfer(CloudDeviceIdentity device,
                                                                                      std::string transferId) {
  using R = Result<Done, CloudError>;
  try {
    DeviceOwnershipApi api(clients_->deviceOwnershipClient());
    co_await api.acceptDeviceTransfer(transferId, device.correlationId);
    apis_->removeCachedDeviceApi(deviceApiRequestOf(device));
    co_return R::success(Done{});
  } catch (const HalvexHttpException& e) {
    co_return R::error(cloudErrorFromHttpException(e));
  }
}

// The client repository below removes cached entries that this one uses, which works only while
// both hold the same DeviceApiFactory; both registrations therefore take it from instance(). No
// logger is passed, so the constructor fetches one.
ioc::ServiceCollection& addCloudDeviceRepository(ioc::ServiceCollection& services) {
  return services.addSingletonFactory<CloudDeviceRepository>(
      [] { return std::make_shared<CloudDeviceRepositoryImpl>(DeviceApiFactory::instance()); });
}

ioc::ServiceCollection& addCloudClientRepository(ioc::ServiceCollection& services) {
  return services.addSingletonFactory<CloudClientRepository>([] {
    return std::make_shared<CloudClientRepositoryImpl>(ClientApiFactory::instance(), DeviceApiFactory::instance());
  });
}

}  // namespace halvex::cloud
