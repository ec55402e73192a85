/*
 * Runs start-up as a chain of coroutines in which later stages rely on what earlier ones left
 * behind. The logger context must be ready before the first log entry, and the global service
 * locator must be set before any stage resolves a service from it. A failure in the first stage is
 * caught and leads to the error screen, while the body that follows runs through the error
 * catcher. The app process controller's task and the submission of log events are started without
 * being awaited, so the sequence does not wait for either to finish.
 */
#include "application/startup/app_startup.h"

#include "application/initializer/configure_services.h"
#include "application/lifecycle/windows_rendering_lifecycle_manager.h"
#include "application/repositories/app_configuration_repository.h"
#include "application/app_shell/app_shell.h"
#include "application/app_shell/unrecoverable_state_app_runner.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "cloud_communication/initializer/cloud_initializer.h"
#include "cloud_communication/initializer/configure_services.h"
#include "cloud_communication/jobs/job_runner_service.h"
#include "application/log_search/log_search_events_service.h"
#include "device_communication/initializer/configure_services.h"
#include "infrastructure/data_provider/app_info_repository.h"
#include "infrastructure/database/database_initialization_service.h"
#include "infrastructure/initializer/configure_services.h"
#include "shared/storage/storage_path_provider.h"
#include "shared/async/tasks.h"
#include "shared/env/shared_env.h"
#include "shared/initializer/configure_services.h"
#include "shared/logging/actions/action_logger.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/logger_context_extensions.h"
#include "shared/logging/logger_factory_instance.h"
#include "shared/platform/window_manager.h"
#include "shared/platform_information/app_information_provider.h"
#include "ui/initializer/configure_services.h"

namespace halvex::startup {
namespace {

// Passed to both the started and the completed action entry, so the two carry the same text.
constexpr const char* kAppInitialization = "App Initialization";
constexpr double kMinimumWindowWidth = 360;
constexpr double kMinimumWindowHeight = 200;

}  // namespace

ServiceTables ServiceTables::defaults() {
  return {application::configureServices, cloud::configureServices, device_communication::configureServices,
          infrastructure::configureServices, ui::configureServices,  shared::configureServices};
}

// For example, "Beta", "Test" and "1.2.0" end the line with "Beta Test 1.2.0"; an empty part would
// leave two spaces in a row.
std::string startLine(const std::string& appKindText, const std::string& cloudTargetText, const std::string& version) {
  return "Starting Halvex Ovrella " + appKindText + " " + cloudTargetText + " " + version;
}

QCoro::Task<void> AppStartup::main() {
  appShell().ensureInitialized();
  appShell().deferFirstFrame();

  std::exception_ptr initializationFailure;
  try {
    co_await initialize();
  } catch (...) {
    initializationFailure = std::current_exception();
  }
  if (initializationFailure) {
    // Nothing else may be up yet: show the error screen, then go on, so that error catching
    // and the body still run.
    error_catching::ErrorReporter::reportToLogger(initializationFailure, std::nullopt);
    UnrecoverableStateAppRunner().presentUnrecoverableState();
  }

  // Stored in the member before the guarded body starts, so errorCatcher() already returns it
  // while that body runs.
  errorCatcher_ = co_await initializeGlobalErrorCatching();
  // The body keeps using this object after it suspends, so the AppStartup must live until the task
  // finishes.
  co_await errorCatcher_->runGuarded([this] { return guardedBody(); });
  // Ends the deferral set at the top of main. After a failed initialize the error screen has
  // already lifted it, and this is then a second call.
  appShell().allowFirstFrame();
}

QCoro::Task<void> AppStartup::initialize() {
  co_await configureLogging();
  logging::ActionLogger::started(logging::LoggedAction::appInitialization, kAppInitialization);
  ioc::ServiceCollection services;
  configureServices(services);
  // Has to come before configureFileLogging, which takes its path provider from the global
  // locator.
  ioc::setServiceLocator(services.buildServiceLocator());
  co_await configureFileLogging();
}

QCoro::Task<void> AppStartup::configureLogging() {
  logging::LoggerFactoryInstance::get();
  co_await logging::LoggerContextInstance::asyncInitializationDone();
}

// The tables all fill the same collection, so the references they return can be ignored. An empty
// table throws std::bad_function_call, which main handles as a failed initialization.
ioc::ServiceCollection& AppStartup::configureServices(ioc::ServiceCollection& services) const {
  tables_.application(services);
  tables_.cloudCommunication(services);
  tables_.deviceCommunication(services);
  tables_.infrastructure(services);
  tables_.userInterface(services);
  tables_.shared(services);
  return services;
}

QCoro::Task<void> AppStartup::configureFileLogging() {
  auto paths = ioc::serviceLocator()->get<storage::StoragePathProvider>();
  const auto logDirectory = co_await paths->getLogFileDirectory();
  co_await logging::registerMainAppFileAppenderFactory(logging::LoggerContextInstance::get(), logDirectory);
}

QCoro::Task<std::shared_ptr<error_catching::ErrorCatcher>> AppStartup::initializeGlobalErrorCatching() {
  auto reporter = std::make_shared<error_catching::ErrorReporter>(UnrecoverableStateAppRunner());
  auto catcher = std::make_shared<error_catching::ErrorCatcher>(reporter);
  co_await catcher->initializeErrorCatching();
  co_return catcher;
}

// The database, platform and job steps are awaited in turn, so an exception leaving one of them
// skips the rest, first screen included.
QCoro::Task<void> AppStartup::guardedBody() {
  co_await initializeFileLogging();
  const auto logger = logging::LoggerFactoryInstance::getLoggerByName("main");
  logger->info(startLine(env::appKindDisplayText(env::SharedEnv::appKind()),
                         env::cloudTargetDisplayText(env::SharedEnv::cloudTarget()), env::SharedEnv::appVersion()));

  logger->info("Initializing database...");
  auto database = co_await ioc::serviceLocator()->getAsync<DatabaseInitializationService>();
  co_await database->initialize();
  logger->debug("Initializing database completed.");

  logger->info("Initializing platform...");
  co_await initializePlatform();
  logger->debug("Initializing platform completed.");

  logger->info("Scheduling jobs...");
  co_await scheduleUploadJob();
  logger->debug("Scheduling jobs completed.");

  // Reached only when the steps above did not throw, so a completed entry means that they ran to
  // their end.
  auto events = logging::ActionLogger::completed(logging::LoggedAction::appInitialization, kAppInitialization);
  // Not awaited: the first screen comes up while the start-up lines are sent.
  fireAndForget(ioc::serviceLocator()->get<cloud::LogSearchEventsService>()->submitLogs(std::move(events), std::nullopt));

  const auto& configuration = ioc::serviceLocator()->get<app_configuration::AppConfigurationRepository>()->get();
  appShell().runRootApp(AppColors{configuration.primaryColor.argb, configuration.secondaryColor.argb});
}

QCoro::Task<void> AppStartup::initializeFileLogging() {
  co_await ioc::serviceLocator()->get<settings::DebugSettingsService>()->initialize();
}

QCoro::Task<void> AppStartup::initializePlatform() {
  // Held in a member because the task started on the next line is not awaited and may still need
  // the controller after this coroutine ends.
  appProcessController_ = AppProcessControllerFactory::create();
  fireAndForget(appProcessController_->onAppProcessInvoked());
  co_await configureWindowIfWindows();
  co_await initializeAppInfoRepository();
  co_await initializeCloudServices();
}

// No platform check is made in here: the calls run on whichever platform the program is started.
QCoro::Task<void> AppStartup::configureWindowIfWindows() {
  auto locator = ioc::serviceLocator();
  auto windowManager = locator->get<WindowManager>();
  co_await locator->get<settings::AppInfoRepository>()->initialize();
  co_await windowManager->setTitle(locator->get<platform_information::AppInformationProvider>()->appDisplayName());
  co_await windowManager->setMinimumSize({kMinimumWindowWidth, kMinimumWindowHeight});
  locator->get<WindowsRenderingLifecycleManager>()->initialize();
}

QCoro::Task<void> AppStartup::initializeAppInfoRepository() {
  co_await ioc::serviceLocator()->get<settings::AppInfoRepository>()->initialize();
}

QCoro::Task<void> AppStartup::initializeCloudServices() {
  auto cloudInitializer = co_await ioc::serviceLocator()->getAsync<cloud::CloudInitializer>();
  co_await cloudInitializer->initialize();
}

// The two job calls differ on failure. An exception from scheduleUploadJob is left to the logging
// wrapper, whereas one from runUploadJobOnIos passes on to guardedBody and ends the sequence
// there.
QCoro::Task<void> AppStartup::scheduleUploadJob() {
  auto& jobRunner = cloud::JobRunnerService::instance();
  // An agent that does not answer holds only the uploads, not the start.
  co_await cloud::scheduleLoggingFailure([&jobRunner] { return jobRunner.scheduleUploadJob(); },
                                         logging::LoggerFactoryInstance::getLoggerByName("main"));
  co_await jobRunner.runUploadJobOnIos();
}

}  // namespace halvex::startup
