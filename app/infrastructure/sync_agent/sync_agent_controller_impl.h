#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/sync_agent/sync_agent_controller.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "halvex_logging/logger.h"
#include "hostlink/ready_event.h"
#include "hostlink/registry_watcher.h"
#include "infrastructure/platform/windows_task_scheduler.h"
#include "shared/async/completer.h"
#include "shared/async/sequential_data_handler.h"
#include "shared/async/stream.h"
#include "shared/storage/storage_path_provider.h"

namespace halvex::ioc {
class ServiceCollection;
class ServiceProvider;
}

namespace halvex::sync_agent {

inline constexpr const char* kTaskFolder = "Halvex AG";
// The agent's program in the agent binaries folder (no extension on this platform).
inline constexpr const char* kAgentProgramName = "SyncAgent";

// Milliseconds to wait for the agent's answer to a command, in place of the 60 s (tests).
inline constexpr const char* kResponseTimeoutVariable = "HALVEX_AGENT_RESPONSE_TIMEOUT_MS";

// The waits of the control protocol; tests shorten them.
struct SyncAgentTimings {
  uint32_t readyTimeoutMs = 60000;
  std::chrono::milliseconds responseTimeout = std::chrono::seconds(60);
  // After a terminate command, before the ready event is reset and the task stopped.
  std::chrono::milliseconds terminateGrace = std::chrono::seconds(5);
  // After the agent was stopped on a change of the setting, before the next change is handled.
  std::chrono::milliseconds settlePause = std::chrono::seconds(3);
};

// The names both sides derive from the build and the user.
struct SyncAgentNames {
  std::string appName;
  std::string taskName;
  std::string readyEventName;
  ControlKeyPaths keys;

  // accountName: "DOMAIN\user"; its backslashes become "," in the task name.
  static SyncAgentNames forAccount(const std::string& accountName);
};

// "HR=0x00000005": a Windows error code as the control channel reports it.
std::string hrText(uint32_t code);

// The desktop program's end of the command channel: writes one command at a time and waits for
// the agent's answer to exactly that command.
class ControlServerClient {
public:
  ControlServerClient(ControlKeyPaths keys, std::chrono::milliseconds responseTimeout, logging::LoggerPtr logger);
  ~ControlServerClient();

  // Creates the keys when missing, reads the stored sequence number and watches the Response key.
  void initialize();
  // Completes with the agent's answer. SyncAgentException when the command cannot be written, no
  // answer comes in time, or the agent answers with a failure (its reason in the message).
  QCoro::Task<void> sendCommand(ControlCommand command);
  void terminate();

  uint32_t sequenceNumber() const { return sequence_; }
  bool awaitingResponse() const { return awaiting_; }

private:
  QCoro::Task<void> process(ControlCommand command);
  void onResponseChanged();
  std::string pendingText() const;

  ControlKeyPaths keys_;
  std::chrono::milliseconds responseTimeout_;
  logging::LoggerPtr logger_;
  uint32_t sequence_ = 0;
  bool awaiting_ = false;
  // None on the pending wait: no answer in time.
  std::optional<Completer<std::optional<ControlResponse>>> pending_;
  std::unique_ptr<hostlink::WindowsRegistryWatcher> watcher_;
  Subscription watch_;
  SequentialDataHandler commands_;
};

struct SyncAgentControllerParts {
  std::shared_ptr<WindowsTaskScheduler> scheduler;
  std::shared_ptr<settings::GeneralSettingsServices> settings;
  std::shared_ptr<storage::StoragePathProvider> paths;
  std::string accountName;
  SyncAgentTimings timings;
};

// What the controller is made with on this machine: the task scheduler, the settings and folders
// of the locator, the account the agent runs under and the timings.
class SyncAgentControllerConfigurationProvider {
public:
  virtual ~SyncAgentControllerConfigurationProvider() = default;
  virtual SyncAgentControllerParts configuration(ioc::ServiceProvider& locator) const;
};

// The background agent run as the user's logon task and commanded through the key tree.
class SyncAgentControllerImpl final : public SyncAgentController {
public:
  // Creates or opens the ready event; fails with its Windows error when it cannot.
  explicit SyncAgentControllerImpl(SyncAgentControllerParts parts);
  ~SyncAgentControllerImpl() override;

  QCoro::Task<void> initialize(SchedulingCallback scheduling) override;
  QCoro::Task<void> schedule(BackgroundPeriodicJobDescriptor job) override;
  QCoro::Task<void> terminate() override;

  const SyncAgentNames& names() const { return names_; }
  ControlServerClient& client() { return client_; }

private:
  QCoro::Task<bool> isAgentReady() const;
  QCoro::Task<void> startAgentAndWait();
  QCoro::Task<void> handleChange(bool notified);
  // Queued after the setting changes before it; a failure is logged with the text.
  void queueChange(std::function<QCoro::Task<void>()> work, std::string failureText);
  QCoro::Task<void> logFailure(std::function<QCoro::Task<void>()> work, std::string failureText);
  // The terminate command; an agent that does not answer is left to the task's stop.
  QCoro::Task<void> askAgentToEnd();
  // A schedule command went unanswered: a new agent in its place, given the job once ready.
  void startSilentAgentAgain();
  QCoro::Task<void> restartAgent();
  void openChannelIfClosed();
  void closeChannel();

  SyncAgentControllerParts parts_;
  SyncAgentNames names_;
  logging::LoggerPtr logger_;
  hostlink::Event readyEvent_;
  hostlink::WindowsProcessReadySignal readySignal_;
  ControlServerClient client_;
  SchedulingCallback scheduling_;
  std::optional<bool> cloudEnabled_;
  bool channelOpen_ = false;
  bool restarting_ = false;
  SequentialDataHandler changes_;
  Subscription settingSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// SyncAgentControllerConfigurationProvider (a new one each time), SyncAgentController (one
// instance for the process, made from the provider's configuration) and SyncAgentTerminator (the
// same one).
void addSyncAgentController(ioc::ServiceCollection& services);

}  // namespace halvex::sync_agent
