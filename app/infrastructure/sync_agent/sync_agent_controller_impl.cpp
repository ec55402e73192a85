/*
 * Runs the background agent as a scheduled task and keeps it in step with the cloud connection
 * setting. SyncAgentControllerImpl registers, starts and stops the task, and learns from a named
 * event whether the agent is ready. Its ControlServerClient sends commands by writing registry
 * values and waits for an answer with the same sequence number. Setting changes and restarts go
 * through one queue, while schedule and terminate are awaited by their callers. The channel must
 * be open before a command is sent, and initialize must come before any change is handled.
 */
#include "infrastructure/sync_agent/sync_agent_controller_impl.h"

#include <cstdio>
#include <cstdlib>

#include <QTimer>

#include "hostlink/win32_exception.h"
#include "infrastructure/platform/user_account_info.h"
#include "infrastructure/sync_agent/key_tree_control_keys.h"
#include "platform/key_tree.h"
#include "shared/async/post.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/state_error.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::sync_agent {

using platform::KeyTree;
using platform::kHkeyCurrentUser;

// For 5 this gives "HR=0x00000005". The number text is always ten characters, so it fits the
// buffer with its terminator.
std::string hrText(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", code);
  return std::string("HR=") + text;
}

// The account is part of the task name, so each account has its own task. The backslash is
// replaced because it separates folders in a task path: DOM\ann becomes "DOM,ann" in the
// parentheses.
SyncAgentNames SyncAgentNames::forAccount(const std::string& accountName) {
  SyncAgentNames names;
  names.appName = appNameWithBuildInfo();
  std::string account = accountName;
  for (char& c : account)
    if (c == '\\') c = ',';
  names.taskName = names.appName + " (" + account + ")";
  names.readyEventName = sync_agent::readyEventName();
  names.keys = ControlKeyPaths::forApp(names.appName);
  return names;
}

// ---- the command channel ----

ControlServerClient::ControlServerClient(ControlKeyPaths keys, std::chrono::milliseconds responseTimeout,
                                         logging::LoggerPtr logger)
    : keys_(std::move(keys)), responseTimeout_(responseTimeout), logger_(std::move(logger)) {}

// The listener holds a plain pointer to this client, so the watch must end before the members go.
ControlServerClient::~ControlServerClient() { watch_.cancel(); }

// Can be called again after terminate: existing keys are opened, the watcher is kept and the old
// subscription is replaced. Any key that cannot be created ends it with SyncAgentException.
void ControlServerClient::initialize() {
  logger_->info("Initializing control server client...");
  for (const auto* key : {&keys_.command, &keys_.request, &keys_.response}) {
    if (const uint32_t error = KeyTree::createKey(kHkeyCurrentUser, *key); error != 0) {
      logger_->error("_createRegistryKeysIfNeeded - Registry operation failed. " + hrText(error));
      throw SyncAgentException("Failed to create registry keys. " + hrText(error));
    }
  }
  // The numbering goes on across runs of the program: the agent runs only newer commands.
  sequence_ = readNumberValue(keys_.request, kSequenceNumberValue).value_or(0);
  if (!watcher_) watcher_ = std::make_unique<hostlink::WindowsRegistryWatcher>();
  watch_.cancel();
  watch_ = watcher_->notifyChangesCurrentUser(keys_.response, false, hostlink::kRegNotifyChangeLastSet)
               .listen([this](const hostlink::RegistryChange&) { onResponseChanged(); },
                       [this](std::exception_ptr error) {
                         logger_->error("Error while listening for changes on the response key", {},
                                        logging::CatchContext{error, {}});
                       });
  logger_->debug("Initializing control server client done.");
}

// The keys and their values stay. A command still awaited no longer sees its answer and ends
// through its timeout.
void ControlServerClient::terminate() {
  logger_->info("Terminating control server client");
  watch_.cancel();
}

// While awaiting_ is set, sequence_ is the awaited number, because process sets both without
// suspending in between.
std::string ControlServerClient::pendingText() const {
  return awaiting_ ? "#" + std::to_string(sequence_) : std::string("-");
}

QCoro::Task<void> ControlServerClient::sendCommand(ControlCommand command) {
  // This number is only the expected one, since commands queued earlier may use it first; process
  // logs the one really taken.
  logger_->debug("Command request #" + std::to_string(sequence_ + 1) + "  '" + command.argument +
                 "' to be send. pending=" + pendingText() + ".");
  // The caller resumes when process has ended, and gets its exception if the command failed.
  auto queued = commands_.process<void>([this, command] { return process(command); });
  co_await std::move(queued);
}

QCoro::Task<void> ControlServerClient::process(ControlCommand command) {
  // The number is taken over only after all three writes succeed. With sequence_ at 7, a failed
  // write leaves 7, and the next command tries 8 again.
  const uint32_t number = sequence_ + 1;
  logger_->debug("Command request #" + std::to_string(number) + " is processed for sending. pending=" + pendingText() +
                 ".");
  if (awaiting_) {
    logger_->warning("Command request #" + std::to_string(number) + " '" + command.argument +
                     "' unexpectedly discarded!, pending response to command request #" + std::to_string(sequence_));
    co_return;
  }
  // The local, the member and the timer's copy must share one state: completing any of them ends
  // the wait below.
  Completer<std::optional<ControlResponse>> pending;
  pending_ = pending;
  awaiting_ = true;

  // The number is written after the command's values: when it changes, the whole command is there.
  uint32_t error = KeyTree::setValue(kHkeyCurrentUser, keys_.command, kRequestCodeValue,
                                     static_cast<uint32_t>(command.code));
  // The first error skips the remaining writes, so a failed command value never gets a new number
  // that would make the agent run it.
  if (error == 0) error = KeyTree::setValue(kHkeyCurrentUser, keys_.command, kRequestArgumentValue, command.argument);
  if (error == 0) error = KeyTree::setValue(kHkeyCurrentUser, keys_.request, kSequenceNumberValue, number);
  if (error != 0) {
    // Nothing was sent, so nothing is awaited: later commands must not be discarded.
    awaiting_ = false;
    pending_.reset();
    logger_->error("Registry operation failed. " + hrText(error));
    throw SyncAgentException("Sending command FAILED",
                             std::make_exception_ptr(hostlink::Win32Exception("RegSetValueEx failed", error)));
  }
  // Set before the wait starts, because onResponseChanged compares the answer's number with it.
  sequence_ = number;
  logger_->info("Command request #" + std::to_string(number) + " '" + command.argument + "' sent.");

  // The timer is not cancelled by an answer, hence the test before completing. It captures the
  // completer and not the client, so it can fire after the client is gone. An empty response
  // stands for the timeout.
  QTimer::singleShot(responseTimeout_, currentThreadContext(), [pending]() mutable {
    if (!pending.future().isCompleted()) pending.complete(std::optional<ControlResponse>());
  });
  const std::optional<ControlResponse> response = co_await pending.future();
  // On this path nobody else has cleared the waiting state; left set, it would make process
  // discard the following commands. For an answer, onResponseChanged has done it already.
  if (!response) {
    pending_.reset();
    awaiting_ = false;
    const std::string text = "Timeout while waiting for response #" + std::to_string(number) + ".";
    logger_->error(text);
    throw SyncAgentTimeoutException(text);
  }
  // A refusal by the agent is a SyncAgentException and not the timeout type, so it does not lead
  // schedule to start the agent again.
  if (response->code == ControlResponseCode::failure) {
    const std::string reason = response->failureReason.value_or("");
    const std::string text = "Command request #" + std::to_string(number) + " '" + command.argument +
                             "' failed: " + (reason.empty() ? std::string("no reason given") : reason);
    // The reason is the agent's text: a value of the line, never part of its template.
    logger_->error("{Failure}", {text});
    throw SyncAgentException(text);
  }
}

// One answer can cause several notifications, as its reason, code and number are written one by
// one. While #8 is awaited and the key still holds 7, or no number at all, the call returns
// without effect; it completes the wait once 8 is there.
void ControlServerClient::onResponseChanged() {
  logger_->debug(std::string("Received change notification on response key, awaited response=") +
                 (awaiting_ ? "true" : "false") + ".");
  // Only an answer carrying the number of the command now awaited ends the wait: a late answer
  // to a command that timed out must not complete the next one.
  const auto answered = readNumberValue(keys_.response, kResponseSequenceNumberValue);
  // Read after the number on purpose: the writer stores the number last, so once it matches, the
  // code and reason read from here on belong to that answer.
  const auto code = readNumberValue(keys_.response, kResponseCodeValue);
  const auto reason = readTextValue(keys_.response, kResponseFailureReasonValue);
  if (!awaiting_ || !pending_ || answered != sequence_) return;
  awaiting_ = false;
  // The copy keeps the completer usable while the member is cleared. Clearing comes before
  // completing, so a waiter resumed at once finds the client free for the next command.
  auto pending = *pending_;
  pending_.reset();
  if (!pending.future().isCompleted()) pending.complete(std::optional<ControlResponse>(ControlResponse::fromRegistryValues(code, reason)));
}

// ---- the controller ----

SyncAgentControllerImpl::SyncAgentControllerImpl(SyncAgentControllerParts parts)
    : parts_(std::move(parts)),
      names_(SyncAgentNames::forAccount(parts_.accountName)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("SyncAgentController")),
      readyEvent_(hostlink::Event::create(names_.readyEventName)),
      readySignal_(names_.readyEventName),
      client_(names_.keys, parts_.timings.responseTimeout,
              logging::LoggerFactoryInstance::getLoggerByName("ControlServerClient")) {}

// The flag is shared with the setting listener, which tests it before using the controller, so a
// value delivered late is dropped.
SyncAgentControllerImpl::~SyncAgentControllerImpl() {
  *alive_ = false;
  settingSubscription_.cancel();
}

// A wait of zero only polls the event. It is a manual-reset event, so a successful poll leaves it
// set for the next one.
QCoro::Task<bool> SyncAgentControllerImpl::isAgentReady() const {
  const hostlink::EventSingleLock lock(readyEvent_);
  const bool set = co_await lock.lock(0);
  co_return set;
}

// The flag is set after initialize has returned, so a failed opening is tried again at the next
// call.
void SyncAgentControllerImpl::openChannelIfClosed() {
  if (channelOpen_) return;
  client_.initialize();
  channelOpen_ = true;
}

void SyncAgentControllerImpl::closeChannel() {
  client_.terminate();
  channelOpen_ = false;
}

// The task must be registered. If an earlier agent may have left the ready event set, it must be
// reset first, as restartAgent does; otherwise the wait ends before the new agent is ready.
QCoro::Task<void> SyncAgentControllerImpl::startAgentAndWait() {
  co_await parts_.scheduler->startTask(kTaskFolder, names_.taskName);
  logger_->debug("Background agent started.");
  openChannelIfClosed();
  logger_->debug("Waiting for the background agent to be ready.");
  co_await readySignal_.waitForReady(parts_.timings.readyTimeoutMs);
  logger_->debug("Background agent is ready.");
}

// Works once per controller: the callback is stored before the first suspension, so a second call
// throws even while the first is still running. The callback is not called from here, only after
// later starts and stops.
QCoro::Task<void> SyncAgentControllerImpl::initialize(SchedulingCallback scheduling) {
  if (scheduling_) throw StateError("The background agent controller is initialized already.");
  logger_->debug("Initializing background agent controller.");
  scheduling_ = std::move(scheduling);

  // Throws when the agent's folder is missing, before any task has been registered.
  const std::filesystem::path folder = co_await parts_.paths->getAgentBinariesDirectory();
  const std::string program = (std::filesystem::absolute(folder) / kAgentProgramName).string();
  co_await parts_.scheduler->registerTask(kTaskFolder, names_.taskName, program);

  const bool enabled = co_await parts_.settings->getCloudConnectionEnabled();
  cloudEnabled_ = enabled;
  // Applied in both cases, so a task left enabled by an earlier run is turned off when the setting
  // is off.
  co_await parts_.scheduler->enableTask(kTaskFolder, names_.taskName, enabled);
  if (enabled) {
    logger_->info("Cloud enabled - Starting background agent.");
    logger_->debug("Starting background agent.");
    co_await startAgentAndWait();
  } else {
    logger_->info("Cloud disabled - Background agent will not be started automatically.");
  }

  // Every value, the current one on subscription included, is handled after the one before it.
  auto alive = alive_;
  // Subscribed after the start above, so the current value normally finds the agent in step and
  // handleChange does nothing.
  settingSubscription_ = parts_.settings->cloudConnectionEnabledStream().listen([this, alive](const bool& value) {
    if (!*alive) return;
    queueChange([this, value] { return handleChange(value); }, "The background agent did not follow the cloud connection setting");
  });
}

// Returns at once. Setting changes and restarts share this queue, so a restart cannot run in the
// middle of a stop.
void SyncAgentControllerImpl::queueChange(std::function<QCoro::Task<void>()> work, std::string failureText) {
  fireAndForget(changes_.process<void>(
      [this, work = std::move(work), failureText = std::move(failureText)] { return logFailure(work, failureText); }));
}

// Nobody awaits the queue's work: its failure is logged here, not left to the uncaught-error
// handler, which would take the window down for an agent that is gone.
QCoro::Task<void> SyncAgentControllerImpl::logFailure(std::function<QCoro::Task<void>()> work, std::string failureText) {
  std::optional<std::string> failure;
  try {
    co_await work();
  } catch (...) {
    failure = describeThrown(std::current_exception());
  }
  // The failure text is passed as a value, so braces inside it are not read as placeholders.
  if (failure) logger_->error(failureText + ": {Error}", {*failure});
}

// Needs an open channel. Only the timeout is absorbed here; a refused or unwritten command still
// throws to the caller.
QCoro::Task<void> SyncAgentControllerImpl::askAgentToEnd() {
  try {
    co_await client_.sendCommand(ControlCommand::terminateSyncAgentProcess());
  } catch (const SyncAgentTimeoutException& timeout) {
    // Gone or hanging: stopping its task ends it all the same.
    logger_->warning("{Reason} The background agent is stopped without its answer.", {timeout.message().value_or("")});
  }
}

void SyncAgentControllerImpl::startSilentAgentAgain() {
  // Only an agent the program started itself; and not again for a schedule of that new start.
  if (!scheduling_ || restarting_) return;
  // Set when the restart is queued, not when it begins, so several jobs timing out together cause
  // one restart.
  restarting_ = true;
  queueChange([this] { return restartAgent(); }, "Starting the background agent again failed");
}

QCoro::Task<void> SyncAgentControllerImpl::restartAgent() {
  // Clears restarting_ on each way out, the early return and exceptions included; otherwise no
  // later restart would be possible.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{restarting_};
  // The program starts the agent only with the cloud connection on.
  const bool enabled = co_await parts_.settings->getCloudConnectionEnabled();
  if (!enabled) co_return;
  logger_->info("Background agent did not answer - starting it again...");
  // Its ready event may still be set by the agent that ended; a hanging one is ended by the stop.
  readySignal_.reset();
  co_await parts_.scheduler->stopTask(kTaskFolder, names_.taskName);
  co_await startAgentAndWait();
  // The callback runs while restarting_ is still set. If it schedules a job that times out as
  // well, no further restart is queued, which prevents an endless chain.
  co_await scheduling_(true);
  logger_->info("Background agent started again.");
}

// Acts on the setting as it is now, not on the notified value. If off and on are queued quickly
// while the agent runs, both calls read "on", find the agent ready and change nothing.
QCoro::Task<void> SyncAgentControllerImpl::handleChange(bool notified) {
  const bool enabled = co_await parts_.settings->getCloudConnectionEnabled();
  cloudEnabled_ = enabled;
  const bool ready = co_await isAgentReady();
  const std::string enabledText = enabled ? "true" : "false";
  // Equal means running and wanted, or neither.
  if (ready == enabled) {
    logger_->debug("Cloud connection already in sync with 'cloud enabled' flag " + enabledText +
                   " - no action required, (change event: " + (notified ? "true" : "false") + ") discarded.");
    co_return;
  }
  if (enabled) {
    logger_->info("Cloud connection changed - starting background agent...");
    co_await parts_.scheduler->enableTask(kTaskFolder, names_.taskName, notified);
    co_await startAgentAndWait();
    co_await scheduling_(notified);
    logger_->info("Cloud connection changed - background agent started.");
    co_return;
  }
  logger_->info("Cloud connection changed - stopping background agent...");
  // The channel may have been closed by an earlier stop: without it the answer would never be seen.
  openChannelIfClosed();
  co_await askAgentToEnd();
  logger_->debug("Stopping background agent gracefully.");
  // Gives the agent time to finish by itself before its task is stopped.
  co_await delay(parts_.timings.terminateGrace);
  // A stopped agent may leave the event set. isAgentReady would then still report true, and
  // switching the cloud on again would look already done.
  readySignal_.reset();
  co_await parts_.scheduler->stopTask(kTaskFolder, names_.taskName);
  logger_->debug("Background agent stopped.");
  co_await parts_.scheduler->enableTask(kTaskFolder, names_.taskName, notified);
  closeChannel();
  co_await scheduling_(notified);
  logger_->info("Cloud connection changed - background agent stopped.");
  // The queue takes the next change only when this coroutine ends, so the pause keeps a new start
  // from following the stop directly.
  co_await delay(parts_.timings.settlePause);
}

// With the setting off or the agent not ready, the job is skipped with a log line and no
// exception. A timeout or a refusal by the agent throws.
QCoro::Task<void> SyncAgentControllerImpl::schedule(BackgroundPeriodicJobDescriptor job) {
  const bool enabled = co_await parts_.settings->getCloudConnectionEnabled();
  if (!enabled) {
    logger_->info("Cloud disabled - Background job " + job.jobId + " will not be scheduled.");
    co_return;
  }
  const bool ready = co_await isAgentReady();
  if (!ready) {
    logger_->error("Background agent is not ready - background job " + job.jobId + " will not be scheduled.");
    co_return;
  }
  openChannelIfClosed();
  logger_->info("Cloud enabled - Scheduling background job " + job.jobId + ".");
  std::exception_ptr unanswered;
  try {
    co_await client_.sendCommand(ControlCommand::scheduleBackgroundJob(job));
  } catch (const SyncAgentTimeoutException&) {
    unanswered = std::current_exception();
  }
  if (unanswered) {
    // The restart is only queued, never awaited. The restart's own callback may be the one calling
    // schedule, and awaiting the queue from there would block both. The caller still gets the
    // timeout, as the job was not confirmed.
    startSilentAgentAgain();
    std::rethrow_exception(unanswered);
  }
  logger_->info("Cloud enabled - Background job " + job.jobId + " scheduled.");
}

// Does not go through the change queue. Only a ready agent is asked to end, but the task is
// stopped in any case, which also ends an agent that is still starting.
QCoro::Task<void> SyncAgentControllerImpl::terminate() {
  logger_->info("Terminating all queued background tasks...");
  const bool ready = co_await isAgentReady();
  if (ready) {
    logger_->debug("Stopping background agent gracefully.");
    openChannelIfClosed();
    co_await askAgentToEnd();
    co_await delay(parts_.timings.terminateGrace);
    readySignal_.reset();
    closeChannel();
  }
  co_await parts_.scheduler->stopTask(kTaskFolder, names_.taskName);
  logger_->debug("Background agent stopped.");
  const bool enabled = co_await parts_.settings->getCloudConnectionEnabled();
  logger_->debug(std::string("Cloud ") + (enabled ? "enabled" : "disabled") + " - background agent is " +
                 (enabled ? "" : "not") + " started automatically.");
  // Follows the setting, so this stop does not disable the task for good while the cloud
  // connection is on.
  co_await parts_.scheduler->enableTask(kTaskFolder, names_.taskName, enabled);
  logger_->info("Terminating of queued background tasks and agent completed.");
}

// The timeout variable counts only as a positive number of milliseconds: "250" gives 250, while
// "abc" and "0" both read as 0 and keep the default.
SyncAgentControllerParts SyncAgentControllerConfigurationProvider::configuration(ioc::ServiceProvider& locator) const {
  SyncAgentControllerParts parts;
  parts.scheduler = std::make_shared<WindowsTaskScheduler>();
  parts.settings = locator.get<settings::GeneralSettingsServices>();
  parts.paths = locator.get<storage::StoragePathProvider>();
  parts.accountName = UserAccountInfo().userName();
  // The drive shortens the wait for an answer so that a silent agent is met within a road.
  if (const char* ms = std::getenv(kResponseTimeoutVariable); ms != nullptr && std::atoi(ms) > 0)
    parts.timings.responseTimeout = std::chrono::milliseconds(std::atoi(ms));
  return parts;
}

void addSyncAgentController(ioc::ServiceCollection& services) {
  services.addTransientFactory<SyncAgentControllerConfigurationProvider>(
      [] { return std::make_shared<SyncAgentControllerConfigurationProvider>(); });
  services.addSingletonFactoryWithDependencies<SyncAgentController>([](ioc::ServiceProvider& locator) {
    return std::make_shared<SyncAgentControllerImpl>(
        locator.get<SyncAgentControllerConfigurationProvider>()->configuration(locator));
  });
  // Resolves to the controller singleton itself, so the terminator works with the same channel and
  // ready event. Asking for it first creates the controller.
  services.addSingletonFactoryWithDependencies<SyncAgentTerminator>([](ioc::ServiceProvider& locator) {
    return std::static_pointer_cast<SyncAgentTerminator>(locator.get<SyncAgentController>());
  });
}

}  // namespace halvex::sync_agent
