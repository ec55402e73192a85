#include "infrastructure/database/database_initialization_service.h"

namespace halvex {

ioc::ServiceCollection& addDatabaseInitializationService(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependenciesAsync<DatabaseInitializationService>(
      [](ioc::ServiceProvider&) -> QCoro::Task<std::shared_ptr<DatabaseInitializationService>> {
        co_return std::make_shared<NoDatabaseInitializationService>();
      });
}

}  // namespace halvex
