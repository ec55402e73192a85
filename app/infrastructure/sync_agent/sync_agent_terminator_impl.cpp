/*
 * Stops the background agent and leaves its scheduled task enabled or disabled to match the cloud
 * connection setting. terminate() drives the work: it polls the ready event, writes the command
 * into the key tree if the agent is ready, waits out the grace period, then stops the task and
 * sets its enabled state. The event, key and task names must be the ones the agent itself uses, so
 * the registration derives them from shared helpers and the current account.
 */
#include "infrastructure/sync_agent/sync_agent_terminator_impl.h"

#include <algorithm>
#include <typeindex>

#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "hostlink/ready_event.h"
#include "hostlink/user_account_info.h"
#include "platform/key_tree.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::sync_agent {

using platform::KeyTree;
using platform::kHkeyCurrentUser;

namespace {

// Every failure of the command channel.
class SyncAgentException : public HalvexException {
public:
  using HalvexException::HalvexException;
};

std::string hexCode(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", code);
  return text;
}

}  // namespace

AgentTask AgentTask::current() {
  std::string account = hostlink::UserAccountInfo().userName();
  std::replace(account.begin(), account.end(), '\\', ',');
  return {kCompanyName, appNameWithBuildInfo() + " (" + account + ")"};
}

SyncAgentTerminatorImpl::SyncAgentTerminatorImpl(Parts parts, logging::LoggerPtr logger)
    : parts_(std::move(parts)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("SyncAgentTerminator")) {}

void SyncAgentTerminatorImpl::sendTerminateCommand() {
  for (const auto* key : {&parts_.keys.command, &parts_.keys.request, &parts_.keys.response}) {
    if (const uint32_t code = KeyTree::createKey(kHkeyCurrentUser, *key); code != 0)
      throw SyncAgentException("Failed to open or create the key " + *key + ": " + hexCode(code));
  }
  // A missing or non-integer value counts as 0, so the first command gets number 1; a stored 41
  // gives 42.
  uint32_t sequence = 0;
  if (const auto stored = KeyTree::getValue(kHkeyCurrentUser, parts_.keys.request, kSequenceNumberValue);
      stored && std::holds_alternative<uint32_t>(*stored))
    sequence = std::get<uint32_t>(*stored);
  const auto code = static_cast<uint32_t>(ControlCommandCode::terminateSyncAgentProcess);
  // Each write runs only when the one before it succeeded, so a failed code or argument never gets
  // a new sequence number to announce it.
  uint32_t result = KeyTree::setValue(kHkeyCurrentUser, parts_.keys.command, kRequestCodeValue, code);
  if (result == 0) result = KeyTree::setValue(kHkeyCurrentUser, parts_.keys.command, kRequestArgumentValue, std::string());
  if (result == 0) result = KeyTree::setValue(kHkeyCurrentUser, parts_.keys.request, kSequenceNumberValue, sequence + 1);
  if (result != 0) throw SyncAgentException("Failed to write the terminate command: " + hexCode(result));
}

QCoro::Task<void> SyncAgentTerminatorImpl::terminate() {
  logger_->info("Terminating all queued background tasks...");
  const hostlink::Event ready = hostlink::Event::create(parts_.readyEventName);
  // A zero timeout only polls the event. When it is not set, no agent has reported ready, so the
  // command and the grace time are skipped and the task is stopped at once.
  if (ready.waitSync(0)) {
    logger_->debug("Stopping background agent gracefully.");
    sendTerminateCommand();
    co_await delay(parts_.gracePeriod);
    // Cleared so that a later check does not take the old signal for a running agent.
    ready.reset();
  }
  auto stop = parts_.scheduler->stopTask(parts_.task.folder, parts_.task.name);
  co_await std::move(stop);
  logger_->debug("Background agent stopped.");
  auto settingTask = parts_.cloudConnectionEnabled();
  const bool enabled = co_await std::move(settingTask);
  logger_->debug(std::string("Cloud ") + (enabled ? "enabled" : "disabled") + " - background agent is " +
                 (enabled ? "" : "not ") + "started automatically.");
  auto enable = parts_.scheduler->enableTask(parts_.task.folder, parts_.task.name, enabled);
  co_await std::move(enable);
  logger_->info("Terminating of queued background tasks and agent completed.");
}

ioc::ServiceCollection& addSyncAgentTerminator(ioc::ServiceCollection& services) {
  // Only registrations made before this call are seen, so a controller has to be added first to
  // take precedence.
  if (services.contains(std::type_index(typeid(SyncAgentTerminator)))) return services;
  return services.addSingletonFactoryWithDependencies<SyncAgentTerminator>([](ioc::ServiceProvider& locator) {
    auto settings = locator.get<settings::GeneralSettingsServices>();
    SyncAgentTerminatorImpl::Parts parts;
    parts.keys = ControlKeyPaths::forApp(appNameWithBuildInfo());
    parts.readyEventName = readyEventName();
    parts.task = AgentTask::current();
    parts.scheduler = std::make_shared<WindowsTaskScheduler>();
    // The setting is asked for on each terminate() run, not fixed at registration.
    parts.cloudConnectionEnabled = [settings]() { return settings->getCloudConnectionEnabled(); };
    return std::make_shared<SyncAgentTerminatorImpl>(std::move(parts));
  });
}

}  // namespace halvex::sync_agent
