#pragma once
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/sync_agent/background_job.h"

namespace halvex::cloud {

// The periodic upload: reports, device data and log-search events from the local outbox. Its
// factory builds the job from the global service locator ("ServiceLocator not initialized"
// without one).
const sync_agent::BackgroundPeriodicJobDescriptor& uploadJobDescriptor();

// Every job the agent can run by id: the upload job.
std::vector<sync_agent::BackgroundJobDescriptor> backgroundJobs();

// Runs the job registered under the id and logs whether it succeeded; a failure to build it (no
// such id, no locator) passes on.
QCoro::Task<bool> executeJob(std::string jobId);

}  // namespace halvex::cloud
