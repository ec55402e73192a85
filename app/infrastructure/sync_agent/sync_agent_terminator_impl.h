#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "application/sync_agent/sync_agent_protocol.h"
#include "application/sync_agent/sync_agent_terminator.h"
#include "halvex_logging/logger.h"
#include "infrastructure/platform/windows_task_scheduler.h"
#include "shared/ioc/service_provider.h"

namespace halvex::sync_agent {

// The background agent's logon task: folder and name ("<app name> (<account with ',' for '\'>)").
struct AgentTask {
  std::string folder;
  std::string name;
  static AgentTask current();
};

// Stops the background agent for the database recovery: a ready agent gets the terminate command
// and a grace time to end; then the task is stopped, and enabled again exactly when the cloud
// connection is on (the agent is not started here).
class SyncAgentTerminatorImpl final : public SyncAgentTerminator {
public:
  struct Parts {
    ControlKeyPaths keys;
    std::string readyEventName;
    AgentTask task;
    std::shared_ptr<WindowsTaskScheduler> scheduler;
    std::function<QCoro::Task<bool>()> cloudConnectionEnabled;
    std::chrono::milliseconds gracePeriod{5000};
  };
  explicit SyncAgentTerminatorImpl(Parts parts, logging::LoggerPtr logger = nullptr);

  QCoro::Task<void> terminate() override;

private:
  // Writes the command the way the agent reads it: code and argument first, the sequence number
  // last, so its change announces a complete command.
  void sendTerminateCommand();

  Parts parts_;
  logging::LoggerPtr logger_;
};

// Registers the terminator unless the agent's controller already serves as one.
ioc::ServiceCollection& addSyncAgentTerminator(ioc::ServiceCollection& services);

}  // namespace halvex::sync_agent
