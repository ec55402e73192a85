#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/cloud_job/cloud_job.h"
#include "application/device_data/device_data_request.h"

namespace halvex::device_data {

// The signed-in cloud user a queued job belongs to.
struct CloudUserIdentity {
  std::string id;
  std::string email;
};

template <typename Request>
struct LoadedRequests {
  std::vector<Request> requests;
  std::vector<std::int64_t> unreadable;  // jobs dropped because they could not be read back
};

template <typename Request>
struct DeletedRequest {
  Request request;
  JobDeletionReason reason;
};

template <typename Request>
struct CleanedRequests {
  std::vector<DeletedRequest<Request>> deleted;  // unsent jobs only
  std::vector<std::int64_t> unreadable;          // deleted unsent jobs whose content was unreadable
};

// One outbox queue of device data.
template <typename Request>
class QueuedRequestRepository {
public:
  virtual ~QueuedRequestRepository() = default;
  // Job, user and request together; the new job.
  virtual QCoro::Task<CloudJob> store(Request request, std::optional<CloudUserIdentity> user) = 0;
  // The unsent requests of the user and those without user; a request that cannot be read back is
  // dropped and named, the others still load.
  virtual QCoro::Task<LoadedRequests<Request>> loadUnsent(std::optional<CloudUserIdentity> user) = 0;
  // Deletes finished and stale jobs; the unsent ones deleted.
  virtual QCoro::Task<CleanedRequests<Request>> cleanup() = 0;
};

using DeviceDataJobRepository = QueuedRequestRepository<DeviceDataRequest>;
using DeviceNetworkJobRepository = QueuedRequestRepository<DeviceNetworkRequest>;

}  // namespace halvex::device_data
