#include "application/startup/sync_agent_startup.h"

#include <cstdio>
#include <exception>

#include <QCoreApplication>

#include "application/sync_agent/sync_agent_server.h"
#include "application/sync_agent/upload_job.h"
#include "infrastructure/sync_agent/key_tree_control_keys.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::startup {

namespace {

using logging::LogLevel;

// The agent has no window and no log files of its own yet: its lines go to the standard error.
class ConsoleLogger final : public logging::Logger {
public:
  explicit ConsoleLogger(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  void log(LogLevel level, const std::string& messageTemplate, std::vector<std::string> = {},
           std::optional<logging::CatchContext> = std::nullopt) const override {
    const char* levelText = level == LogLevel::debug     ? "DEBUG"
                            : level == LogLevel::info    ? "INFO"
                            : level == LogLevel::warning ? "WARNING"
                            : level == LogLevel::error   ? "ERROR"
                                                         : "CRITICAL";
    std::fprintf(stderr, "%s : %s : %s\n", levelText, name_.c_str(), messageTemplate.c_str());
    std::fflush(stderr);
  }

private:
  std::string name_;
};

// Parts of the upload whose services are not part of the agent yet: nothing to send.
QCoro::Task<bool> reportUploadNotAvailable() { co_return true; }
QCoro::Task<bool> deviceDataUploadNotAvailable() { co_return true; }
QCoro::Task<bool> logSearchUploadNotAvailable() { co_return true; }

}  // namespace

int startSyncAgent(int, char**) {
  auto logger = std::make_shared<ConsoleLogger>("SyncAgent");
  try {
    auto keys = std::make_shared<sync_agent::KeyTreeControlKeys>(
        sync_agent::ControlKeyPaths::forApp(sync_agent::appNameWithBuildInfo()));
    auto ready = std::make_shared<sync_agent::NamedReadySignal>(sync_agent::readyEventName());

    sync_agent::UploadJob::Parts parts;
    parts.cloudAllowed = [] { return true; };  // the desktop program starts the agent only with the cloud on
    parts.flags = [] { return sync_agent::UploadJob::Flags{true, true, true}; };
    parts.reports = reportUploadNotAvailable;
    parts.deviceData = deviceDataUploadNotAvailable;
    parts.logSearch = logSearchUploadNotAvailable;
    auto uploadJob = std::make_shared<sync_agent::UploadJob>(std::move(parts), std::make_shared<ConsoleLogger>("UploadJob"));

    std::map<std::string, sync_agent::SyncAgentServer::Job> jobs;
    jobs[sync_agent::kUploadJobId] = [uploadJob] { return uploadJob->execute(); };
    sync_agent::SyncAgentServer::Options options;
    options.exit = [](int code) { QCoreApplication::exit(code); };
    // Lives as long as the process.
    static auto* server = new sync_agent::SyncAgentServer(keys, ready, std::move(jobs), options, logger);
    return server->start() ? 0 : 1;
  } catch (...) {
    logger->critical("The background agent cannot start: " + describeThrown(std::current_exception()));
    return 1;
  }
}

}  // namespace halvex::startup
