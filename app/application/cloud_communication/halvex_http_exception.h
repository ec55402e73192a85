#pragma once
#include <optional>
#include <string>

#include "shared/exceptions/halvex_exception.h"
#include "shared/http/halvex_http_status_code.h"

namespace halvex::cloud {

// The failure of one cloud HTTP call.
class HalvexHttpException : public HalvexException {
public:
  HalvexHttpException(std::string message, std::optional<HalvexHttpStatusCode> statusCode, std::string body,
                      std::exception_ptr rootCause = nullptr, std::optional<int> statusValue = std::nullopt)
      : HalvexException(std::move(message), std::move(rootCause)),
        statusCode_(statusCode),
        body_(std::move(body)),
        statusValue_(statusValue) {}

  // The answer's status; unknown when none was received; absent for a failed connection.
  const std::optional<HalvexHttpStatusCode>& statusCode() const { return statusCode_; }
  // The answer's body, "" when there was none.
  const std::string& body() const { return body_; }
  // The numeric status as received, also for one the enumeration does not list.
  const std::optional<int>& statusValue() const { return statusValue_; }

private:
  std::optional<HalvexHttpStatusCode> statusCode_;
  std::string body_;
  std::optional<int> statusValue_;
};

// An error status, or any failure while sending or receiving that is not a network failure.
class GeneralHttpException : public HalvexHttpException {
  using HalvexHttpException::HalvexHttpException;
};

// The network failed: no connection, refused, reset or timed out.
class NoInternetConnectionException : public HalvexHttpException {
public:
  NoInternetConnectionException(std::string message, std::exception_ptr rootCause)
      : HalvexHttpException(std::move(message), std::nullopt, "", std::move(rootCause)) {}
};

}  // namespace halvex::cloud
