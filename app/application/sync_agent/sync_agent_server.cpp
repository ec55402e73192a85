#include "application/sync_agent/sync_agent_server.h"

#include <exception>

#include "shared/async/tasks.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::sync_agent {

SyncAgentServer::SyncAgentServer(std::shared_ptr<ControlKeys> keys, std::shared_ptr<ReadySignal> ready,
                                 std::map<std::string, Job> jobs, Options options, logging::LoggerPtr logger)
    : keys_(std::move(keys)), ready_(std::move(ready)), jobs_(std::move(jobs)), options_(std::move(options)),
      logger_(std::move(logger)) {
  timer_.setInterval(options_.jobPeriod);
  QObject::connect(&timer_, &QTimer::timeout, [this] { fireAndForget(runScheduledJob()); });
}

SyncAgentServer::~SyncAgentServer() {
  *alive_ = false;
  keys_->stopWatching();
}

bool SyncAgentServer::start() {
  if (!keys_->createKeys()) {
    if (logger_) logger_->error("The control keys cannot be created.");
    return false;
  }
  // A command written before this start was meant for an earlier agent: only newer ones count,
  // except a job to schedule that no agent answered. The desktop program may still wait for
  // that answer, having taken a ready event an earlier agent left set for this one's.
  lastSequence_ = keys_->sequenceNumber();
  keys_->watchRequests([this] { onRequestChanged(); });
  ready_->set();
  if (logger_) logger_->info("Background agent is ready.");
  if (lastSequence_ && keys_->answeredSequenceNumber() != lastSequence_ &&
      keys_->requestCode() == static_cast<uint32_t>(ControlCommandCode::scheduleBackgroundJob)) {
    handle(*lastSequence_);
  }
  return true;
}

void SyncAgentServer::onRequestChanged() {
  const auto sequence = keys_->sequenceNumber();
  if (!sequence || sequence == lastSequence_) return;
  lastSequence_ = sequence;
  handle(*sequence);
}

void SyncAgentServer::handle(uint32_t sequence) {
  const auto code = keys_->requestCode();
  const std::string argument = keys_->requestArgument().value_or("");
  if (logger_) {
    logger_->debug("Command request #" + std::to_string(sequence) + " received: code " +
                   (code ? std::to_string(*code) : std::string("-")) + " '" + argument + "'.");
  }
  if (code == static_cast<uint32_t>(ControlCommandCode::scheduleBackgroundJob)) {
    if (!jobs_.contains(argument)) {
      answer(sequence, ControlResponseCode::failure, "No background job descriptor was registered for given jobId " + argument + ".");
      return;
    }
    schedule(argument);
    answer(sequence, ControlResponseCode::success, "");
    return;
  }
  if (code == static_cast<uint32_t>(ControlCommandCode::terminateSyncAgentProcess)) {
    timer_.stop();
    // Set only while an agent takes commands: the next start waits for its own agent.
    ready_->reset();
    answer(sequence, ControlResponseCode::success, "");
    if (logger_) logger_->info("Background agent terminates on request.");
    keys_->stopWatching();
    if (options_.exit) options_.exit(0);
    return;
  }
  answer(sequence, ControlResponseCode::failure, "Unsupported command " + (code ? std::to_string(*code) : std::string("(none)")) + ".");
}

void SyncAgentServer::answer(uint32_t sequence, ControlResponseCode code, const std::string& reason) {
  if (!keys_->writeResponse(code, reason, sequence) && logger_) logger_->error("The response cannot be written.");
}

void SyncAgentServer::schedule(const std::string& jobId) {
  // Scheduling again replaces the schedule: the desktop program asks at every start.
  scheduledJobId_ = jobId;
  if (logger_) logger_->info("Background job " + jobId + " scheduled.");
  timer_.start();
  // The first run starts now, after the answer was written.
  QTimer::singleShot(0, &timer_, [this] { fireAndForget(runScheduledJob()); });
}

QCoro::Task<void> SyncAgentServer::runScheduledJob() {
  // A slow run is not overlapped by the next one.
  if (jobRunning_ || !scheduledJobId_) co_return;
  jobRunning_ = true;
  const std::string id = *scheduledJobId_;
  auto alive = alive_;
  try {
    // Whether it succeeded the job logs itself.
    co_await jobs_.at(id)();
  } catch (...) {
    if (*alive && logger_) logger_->error("Background job " + id + " failed: " + describeThrown(std::current_exception()));
  }
  if (!*alive) co_return;
  jobRunning_ = false;
}

}  // namespace halvex::sync_agent
