#include "application/initializer/configure_services.h"

#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "infrastructure/storage/storage_path_provider.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "shared/logging/use_cases/log_to_system_console_use_case.h"

namespace halvex::application {
namespace {

QCoro::Task<std::filesystem::path> logFileDirectory() {
  co_return co_await ioc::serviceLocator()->get<storage::StoragePathProvider>()->getLogFileDirectory();
}

}  // namespace

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) {
  settings::addGeneralSettingsServices(services);
  logging::addLogToFilesUseCase(services, logFileDirectory);
  logging::addLogToSystemConsoleUseCase(services);
  return services;
}

}  // namespace halvex::application
