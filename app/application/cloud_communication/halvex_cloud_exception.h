#pragma once
#include <optional>
#include <string>

#include "application/cloud_communication/halvex_http_exception.h"
#include "shared/exceptions/typed_error.h"

namespace halvex::cloud {

// Base of the cloud failures that repositories return in Result values; screens and upload jobs
// branch on the kind.
class HalvexCloudException : public HalvexException {
public:
  explicit HalvexCloudException(std::optional<HalvexHttpStatusCode> statusCode = std::nullopt,
                                std::optional<std::string> message = std::nullopt, std::exception_ptr rootCause = nullptr)
      : HalvexException(std::move(message), std::move(rootCause)), statusCode_(statusCode) {}
  const std::optional<HalvexHttpStatusCode>& statusCode() const { return statusCode_; }

private:
  std::optional<HalvexHttpStatusCode> statusCode_;
};

using CloudError = TypedError<HalvexCloudException>;

class NoConnectionException : public HalvexCloudException {
public:
  NoConnectionException() : HalvexCloudException(std::nullopt, "No internet connection") {}
  // The one shared instance.
  static const NoConnectionException& instance();
};

class CloudUnavailableException : public HalvexCloudException {
public:
  using HalvexCloudException::HalvexCloudException;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::cloudDown; }
};

class NotAuthorizedException : public HalvexCloudException {
  using HalvexCloudException::HalvexCloudException;
};

class ForbiddenException : public HalvexCloudException {
  using HalvexCloudException::HalvexCloudException;
};

class GeneralHalvexCloudException : public HalvexCloudException {
  using HalvexCloudException::HalvexCloudException;
};

// The receiver of a device transfer is no valid user or group (the transfer was answered 400).
class InvalidUserOrGroupException : public HalvexCloudException {
public:
  InvalidUserOrGroupException() : HalvexCloudException(HalvexHttpStatusCode::badRequest) {}
};

class DeviceHasClaimingProtectionException : public HalvexCloudException {
public:
  DeviceHasClaimingProtectionException() : HalvexCloudException() {}
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::claimingProtectionActive; }
};

// The cloud kind of an HTTP failure: no connection, 503, 401, 403, else the general kind with the
// failure's status.
CloudError cloudErrorFromHttpException(const HalvexHttpException& exception);

// Failures of the device workflows, kept with the cloud family.
class DdvMismatchException : public HalvexException {
public:
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::ddvMismatch; }
};

class DevicesIncompatibleException : public HalvexException {
public:
  DevicesIncompatibleException(const std::string& property, const std::string& sourceValue,
                               const std::string& targetValue)
      : HalvexException("Property " + property + " is not equal. Value of Source: " + sourceValue +
                        ", Value of Target: " + targetValue) {}
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::devicesIncompatible; }
};

class MidAlreadyActivatedException : public HalvexException {
public:
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::meterAlreadyActivated; }
};

class MidActivationUnsuccessfulException : public HalvexException {
public:
  std::optional<LogSearchErrorId> logSearchErrorId() const override {
    return LogSearchErrorId::settingsNotConfirmedOnTime;
  }
};

}  // namespace halvex::cloud
