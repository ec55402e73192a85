#pragma once
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "application/app_process/app_process_controller.h"
#include "application/error_catching/error_catcher.h"
#include "shared/ioc/service_provider.h"

namespace halvex::startup {

// The six area registration tables, in the order start-up calls them.
struct ServiceTables {
  using Configure = std::function<ioc::ServiceCollection&(ioc::ServiceCollection&)>;
  Configure application;
  Configure cloudCommunication;
  Configure deviceCommunication;
  Configure infrastructure;
  Configure userInterface;
  Configure shared;

  static ServiceTables defaults();
};

// Brings the program up in a fixed order: logging, the service collection and the global locator,
// global error catching, and only then, guarded, everything that can fail at run time (settings,
// database, platform, cloud, upload job, first screen). Runs once per process on the main worker.
class AppStartup {
public:
  explicit AppStartup(ServiceTables tables = ServiceTables::defaults()) : tables_(std::move(tables)) {}

  // The whole sequence; completes when the first screen runs and the splash is gone.
  QCoro::Task<void> main();

  // Installed by main; lives as long as the process.
  error_catching::ErrorCatcher* errorCatcher() const { return errorCatcher_.get(); }

private:
  QCoro::Task<void> initialize();
  QCoro::Task<void> configureLogging();
  ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) const;
  QCoro::Task<void> configureFileLogging();
  QCoro::Task<std::shared_ptr<error_catching::ErrorCatcher>> initializeGlobalErrorCatching();
  QCoro::Task<void> guardedBody();
  QCoro::Task<void> initializeFileLogging();
  QCoro::Task<void> initializePlatform();
  QCoro::Task<void> configureWindowIfWindows();
  QCoro::Task<void> initializeAppInfoRepository();
  QCoro::Task<void> initializeCloudServices();
  QCoro::Task<void> scheduleUploadJob();

  ServiceTables tables_;
  std::shared_ptr<error_catching::ErrorCatcher> errorCatcher_;
  std::unique_ptr<AppProcessController> appProcessController_;
};

// "Starting Halvex Ovrella " + kind text + " " + cloud target text + " " + version.
std::string startLine(const std::string& appKindText, const std::string& cloudTargetText, const std::string& version);

}  // namespace halvex::startup
