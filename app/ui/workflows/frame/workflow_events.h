#pragma once
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "application/log_search/log_search_events_service.h"
#include "ui/workflows/frame/device_view_access.h"

namespace halvex::ui::workflows {

// The log-search events of one workflow run, sent with the correlation id of the device view's
// configuration when the workflow opened and the device's metadata. Nobody waits for them.
class WorkflowEvents {
public:
  // The service from the locator when none is given.
  WorkflowEvents(std::string workflowId, std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata,
                 std::shared_ptr<cloud::LogSearchEventsService> service = nullptr);
  static WorkflowEvents forDeviceView(std::string workflowId, const DeviceViewAccess& access,
                                      std::shared_ptr<cloud::LogSearchEventsService> service = nullptr);

  const std::string& workflowId() const { return workflowId_; }
  void completed(std::optional<std::string> stepName = std::nullopt,
                 std::optional<std::chrono::milliseconds> duration = std::nullopt) const;
  void cancelled(std::string stepName) const;
  // The failure's HTTP status travels with it when it has one.
  void error(std::exception_ptr failure, std::optional<std::string> stepName = std::nullopt) const;

private:
  std::string workflowId_;
  std::optional<CorrelationId> correlationId_;
  DeviceMetadataPtr metadata_;
  std::shared_ptr<cloud::LogSearchEventsService> service_;
};

}  // namespace halvex::ui::workflows
