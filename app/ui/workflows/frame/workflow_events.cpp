/*
 * Sends the log-search events of a workflow run that completed, was cancelled or failed. Each
 * method joins the stored correlation id, device metadata and workflow id to its own details and
 * hands the service's task to fireAndForget, so the caller gets no result. The stored fields are
 * passed without being moved from, so one object can report several events.
 */
#include "ui/workflows/frame/workflow_events.h"

#include "application/cloud_communication/halvex_cloud_exception.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui::workflows {

WorkflowEvents::WorkflowEvents(std::string workflowId, std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                               std::shared_ptr<cloud::LogSearchEventsService> service)
    : workflowId_(std::move(workflowId)), correlationId_(std::move(correlationId)), metadata_(std::move(metadata)),
      service_(service ? std::move(service) : ioc::serviceLocator()->get<cloud::LogSearchEventsService>()) {}

WorkflowEvents WorkflowEvents::forDeviceView(std::string workflowId, const DeviceViewAccess& access,
                                             std::shared_ptr<cloud::LogSearchEventsService> service) {
  // Needs a device in `access`, since its metadata is read here.
  const auto configuration = access.deviceConfiguration();
  return WorkflowEvents(std::move(workflowId), configuration.correlationId(), access.device()->metadata(),
                        std::move(service));
}

void WorkflowEvents::completed(std::optional<std::string> stepName, std::optional<std::chrono::milliseconds> duration) const {
  fireAndForget(service_->submitWorkflowCompleted(correlationId_, metadata_, workflowId_, std::move(stepName), duration));
}

void WorkflowEvents::cancelled(std::string stepName) const {
  fireAndForget(service_->submitWorkflowCancelled(std::move(stepName), correlationId_, metadata_, workflowId_));
}

void WorkflowEvents::error(std::exception_ptr failure, std::optional<std::string> stepName) const {
  std::optional<int> status;
  try {
    // An exception_ptr shows its kind only when rethrown. A null one must not be rethrown, so it
    // skips this and leaves the status empty.
    if (failure) std::rethrow_exception(failure);
  } catch (const cloud::HalvexCloudException& cloudFailure) {
    // Other kinds end in the catch-all below, so their event still goes out, without a status.
    if (cloudFailure.statusCode()) status = http_status::code(*cloudFailure.statusCode());
  } catch (...) {
  }
  fireAndForget(service_->submitWorkflowError(correlationId_, metadata_, failure, workflowId_, std::move(stepName), status));
}

}  // namespace halvex::ui::workflows
