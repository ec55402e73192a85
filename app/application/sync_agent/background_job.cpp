/*
 * Finds a descriptor by id and awaits its factory, keeping no built job, so two calls with one id
 * run the factory twice. An unknown id surfaces as an exception when the returned task is awaited.
 */
#include "application/sync_agent/background_job.h"

#include "shared/exceptions/state_error.h"

namespace halvex::sync_agent {

BackgroundJobRegistry::BackgroundJobRegistry(const std::vector<BackgroundJobDescriptor>& descriptors) {
  for (const auto& descriptor : descriptors) descriptors_.insert_or_assign(descriptor.jobId, descriptor);
}

QCoro::Task<std::shared_ptr<BackgroundJob>> BackgroundJobRegistry::getJob(std::string jobId) const {
  const auto found = descriptors_.find(jobId);
  if (found == descriptors_.end())
    throw StateError("No background job descriptor was registered for given jobId " + jobId + ".");
  auto job = co_await found->second.factory();
  co_return job;
}

}  // namespace halvex::sync_agent
