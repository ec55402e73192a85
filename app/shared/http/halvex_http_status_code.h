#pragma once
#include <array>
#include <string_view>

namespace halvex {

// The closed set of HTTP statuses the cloud rules reason about; anything else is `unknown`.
enum class HalvexHttpStatusCode {
  ok,
  created,
  accepted,
  noContent,
  movedPermanently,
  found,
  notModified,
  temporaryRedirect,
  badRequest,
  unauthorized,
  forbidden,
  notFound,
  methodNotAllowed,
  notAcceptable,
  requestTimeout,
  conflict,
  gone,
  lengthRequired,
  preconditionFailed,
  payloadTooLarge,
  unsupportedMediaType,
  locked,
  tooManyRequests,
  internalServerError,
  notImplemented,
  badGateway,
  serviceUnavailable,
  gatewayTimeout,
  httpVersionNotSupported,
  unknown,
};

namespace http_status {

// Numeric code of a member; -1 for unknown.
int code(HalvexHttpStatusCode status);
std::string_view reasonPhrase(HalvexHttpStatusCode status);
// The first member with that code, unknown when none has it.
HalvexHttpStatusCode fromValue(int code);

// Statuses that count as passing rather than permanent failures.
inline constexpr std::array<HalvexHttpStatusCode, 5> transientErrorCodes{
    HalvexHttpStatusCode::conflict, HalvexHttpStatusCode::locked, HalvexHttpStatusCode::tooManyRequests,
    HalvexHttpStatusCode::methodNotAllowed, HalvexHttpStatusCode::serviceUnavailable};
bool isTransient(HalvexHttpStatusCode status);

}  // namespace http_status
}  // namespace halvex
