#include "application/startup/sync_agent_startup.h"

#include <cstdio>
#include <exception>

#include <QCoreApplication>
#include <QMetaObject>

#include "application/initializer/configure_services.h"
#include "application/sync_agent/sync_agent_server.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "cloud_communication/initializer/configure_services.h"
#include "cloud_communication/jobs/background_jobs.h"
#include "infrastructure/initializer/configure_services.h"
#include "infrastructure/sync_agent/key_tree_control_keys.h"
#include "shared/async/tasks.h"
#include "shared/env/shared_env.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/initializer/configure_services.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/logger_context_extensions.h"
#include "shared/logging/logger_factory_instance.h"
#include "shared/platform_information/app_name_build_info.h"
#include "shared/storage/storage_path_provider.h"

namespace halvex::startup {

namespace {

constexpr const char* kAgentLogChannel = "corvan::logging::channel::agent";

// The agent needs no devices and no screens: the shared, application, cloud and infrastructure
// services only.
std::shared_ptr<ioc::ServiceProvider> buildAgentLocator() {
  ioc::ServiceCollection services;
  shared::configureServices(services);
  application::configureServices(services);
  cloud::configureServices(services);
  infrastructure::configureServices(services);
  return services.buildServiceLocator();
}

// Ends the process once its loop runs (the entry returns before the loop starts).
void exitLater(int code) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

// Logging as in the desktop program: the same daily files in the same folder, switched by the
// same debug settings.
QCoro::Task<void> initializeLoggingAndServices() {
  logging::LoggerContextInstance::setChannelPortName(kAgentLogChannel);
  logging::LoggerFactoryInstance::get();
  co_await logging::LoggerContextInstance::asyncInitializationDone();
  ioc::setServiceLocator(buildAgentLocator());
  auto paths = ioc::serviceLocator()->get<storage::StoragePathProvider>();
  const auto logDirectory = co_await paths->getLogFileDirectory();
  co_await logging::registerMainAppFileAppenderFactory(logging::LoggerContextInstance::get(), logDirectory);
  co_await ioc::serviceLocator()->get<settings::DebugSettingsService>()->initialize();
}

// Every run gets services built anew: settings written by the desktop program meanwhile (the cloud
// connection switched off, say) count, and the database the previous run closed is opened again.
QCoro::Task<bool> runJob(std::string jobId) {
  ioc::setServiceLocator(buildAgentLocator());
  const bool succeeded = co_await cloud::executeJob(std::move(jobId));
  co_return succeeded;
}

QCoro::Task<void> runAgent() {
  try {
    co_await initializeLoggingAndServices();
  } catch (...) {
    // Without logging there is only the standard error to tell.
    std::fprintf(stderr, "The background agent cannot start: %s\n", describeThrown(std::current_exception()).c_str());
    exitLater(1);
    co_return;
  }
  auto logger = logging::LoggerFactoryInstance::getLoggerByName("SyncAgent");
  logger->info(std::string(50, '-'));
  logger->info("Starting " +
               platform_information::AppNameBuildInfo::appendBuildInfo("Halvex Ovrella", env::SharedEnv::cloudTarget(),
                                                                        env::SharedEnv::appKind()) +
               " " + env::SharedEnv::appVersion() + " Background Agent");
  try {
    auto keys = std::make_shared<sync_agent::KeyTreeControlKeys>(
        sync_agent::ControlKeyPaths::forApp(sync_agent::appNameWithBuildInfo()));
    auto ready = std::make_shared<sync_agent::NamedReadySignal>(sync_agent::readyEventName());
    std::map<std::string, sync_agent::SyncAgentServer::Job> jobs;
    for (const auto& descriptor : cloud::backgroundJobs())
      jobs[descriptor.jobId] = [id = descriptor.jobId] { return runJob(id); };
    sync_agent::SyncAgentServer::Options options;
    options.exit = [](int code) { exitLater(code); };
    // Lives as long as the process.
    static auto* server = new sync_agent::SyncAgentServer(keys, ready, std::move(jobs), options, logger);
    if (!server->start()) exitLater(1);
  } catch (...) {
    logger->critical("The background agent cannot start: {Error}", {describeThrown(std::current_exception())});
    exitLater(1);
  }
}

}  // namespace

int startSyncAgent(int, char**) {
  // The rest runs on the loop the host starts next.
  fireAndForget(runAgent());
  return 0;
}

}  // namespace halvex::startup
