#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QTimer>

#include "application/sync_agent/sync_agent_control_keys.h"
#include "halvex_logging/logger.h"

namespace halvex::sync_agent {

// The background agent's command server: takes the desktop program's commands from the control
// keys, answers each, and runs the periodic job it was asked to schedule.
class SyncAgentServer {
public:
  // A job by id: answers whether the run succeeded.
  using Job = std::function<QCoro::Task<bool>()>;
  struct Options {
    std::chrono::milliseconds jobPeriod = std::chrono::minutes(15);
    // Ends the process; called after the terminate command was answered.
    std::function<void(int)> exit;
  };

  SyncAgentServer(std::shared_ptr<ControlKeys> keys, std::shared_ptr<ReadySignal> ready, std::map<std::string, Job> jobs,
                  Options options, logging::LoggerPtr logger = nullptr);
  ~SyncAgentServer();

  // Creates the keys, starts watching for commands and then sets the ready event. False (and
  // nothing set) when the keys cannot be created.
  bool start();

  // Reads the Request key and handles a command whose number was not handled yet.
  void onRequestChanged();

  std::optional<std::string> scheduledJob() const { return scheduledJobId_; }

private:
  void handle(uint32_t sequence);
  void answer(uint32_t sequence, ControlResponseCode code, const std::string& reason);
  void schedule(const std::string& jobId);
  QCoro::Task<void> runScheduledJob();

  std::shared_ptr<ControlKeys> keys_;
  std::shared_ptr<ReadySignal> ready_;
  std::map<std::string, Job> jobs_;
  Options options_;
  logging::LoggerPtr logger_;
  std::optional<uint32_t> lastSequence_;
  std::optional<std::string> scheduledJobId_;
  QTimer timer_;
  bool jobRunning_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvex::sync_agent
