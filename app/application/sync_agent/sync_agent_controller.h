#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/sync_agent/background_job.h"
#include "application/sync_agent/sync_agent_protocol.h"
#include "application/sync_agent/sync_agent_terminator.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::sync_agent {

// Every failure of the command channel to the background agent.
class SyncAgentException : public HalvexException {
public:
  explicit SyncAgentException(std::string message, std::exception_ptr rootCause = nullptr)
      : HalvexException(std::move(message), std::move(rootCause)) {}
};

// No answer within the time: the agent ended without resetting its ready event, or it hangs.
class SyncAgentTimeoutException final : public SyncAgentException {
public:
  using SyncAgentException::SyncAgentException;
};

struct ControlCommand {
  ControlCommandCode code;
  std::string argument;

  static ControlCommand scheduleBackgroundJob(const BackgroundJobDescriptor& job) {
    return {ControlCommandCode::scheduleBackgroundJob, job.jobId};
  }
  static ControlCommand terminateSyncAgentProcess() { return {ControlCommandCode::terminateSyncAgentProcess, ""}; }
};

struct ControlResponse {
  ControlResponseCode code = ControlResponseCode::failure;
  std::optional<std::string> failureReason;

  // A code that is missing or names no answer counts as a failure.
  static ControlResponse fromRegistryValues(std::optional<uint32_t> code, std::optional<std::string> reason) {
    if (code == static_cast<uint32_t>(ControlResponseCode::success)) return {ControlResponseCode::success, std::move(reason)};
    return {ControlResponseCode::failure, std::move(reason)};
  }
  // Stands for an answer that never came.
  static ControlResponse failure() { return {ControlResponseCode::failure, std::nullopt}; }
  bool operator==(const ControlResponse&) const = default;
};

// The desktop program's control of the background agent: its logon task follows the cloud
// connection setting, and it takes commands once it signalled ready. Also the terminator that the
// database recovery uses.
class SyncAgentController : public SyncAgentTerminator {
public:
  // Called with the setting's new value after the agent was started (true) or stopped (false).
  using SchedulingCallback = std::function<QCoro::Task<void>(bool cloudEnabled)>;

  // Once at start-up: registers the task, enables it by the setting, starts the agent when the
  // setting is on and waits for it to be ready, then follows the setting's changes.
  virtual QCoro::Task<void> initialize(SchedulingCallback scheduling) = 0;
  // Asks the running agent to run the job periodically. Nothing is sent while the setting is off
  // or the agent is not ready; SyncAgentException when the agent does not answer in time or
  // answers with a failure. An agent that does not answer is started anew (with the setting on)
  // and given the job, after this call failed.
  virtual QCoro::Task<void> schedule(BackgroundPeriodicJobDescriptor job) = 0;
};

}  // namespace halvex::sync_agent
