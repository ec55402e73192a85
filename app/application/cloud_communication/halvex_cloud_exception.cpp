/*
 * Sorts HTTP failures into the cloud error kinds that callers branch on, and holds the shared
 * no-connection error.
 */
#include "application/cloud_communication/halvex_cloud_exception.h"

namespace halvex::cloud {

const NoConnectionException& NoConnectionException::instance() {
  static const NoConnectionException shared;
  return shared;
}

CloudError cloudErrorFromHttpException(const HalvexHttpException& exception) {
  // Tested by type before the status is read: a lost connection carries no status, would match no
  // comparison below and end as the general kind.
  if (dynamic_cast<const NoInternetConnectionException*>(&exception)) return CloudError::of(NoConnectionException::instance());
  const auto status = exception.statusCode();
  if (status == HalvexHttpStatusCode::serviceUnavailable) return CloudError::of(CloudUnavailableException(status));
  if (status == HalvexHttpStatusCode::unauthorized) return CloudError::of(NotAuthorizedException(status));
  if (status == HalvexHttpStatusCode::forbidden) return CloudError::of(ForbiddenException(status));
  return CloudError::of(GeneralHalvexCloudException(status));
}

}  // namespace halvex::cloud
