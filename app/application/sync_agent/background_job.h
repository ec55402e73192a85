#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

namespace halvex::sync_agent {

// A job the background agent runs by id.
class BackgroundJob {
public:
  virtual ~BackgroundJob() = default;
  // True when the run did everything it had to.
  virtual QCoro::Task<bool> execute() = 0;
};

// A job's id and how to build it; the job is built anew for every run.
struct BackgroundJobDescriptor {
  std::string jobId;
  std::function<QCoro::Task<std::shared_ptr<BackgroundJob>>()> factory;
};

// A job that runs periodically; how often is the agent's choice.
struct BackgroundPeriodicJobDescriptor : BackgroundJobDescriptor {};

// Descriptors by job id; a later descriptor with the same id replaces an earlier one.
class BackgroundJobRegistry {
public:
  explicit BackgroundJobRegistry(const std::vector<BackgroundJobDescriptor>& descriptors);
  bool contains(const std::string& jobId) const { return descriptors_.contains(jobId); }
  // Builds the job registered under the id; StateError "No background job descriptor was
  // registered for given jobId <id>." when there is none.
  QCoro::Task<std::shared_ptr<BackgroundJob>> getJob(std::string jobId) const;

private:
  std::map<std::string, BackgroundJobDescriptor> descriptors_;
};

}  // namespace halvex::sync_agent
