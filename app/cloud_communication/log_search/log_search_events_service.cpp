#include "cloud_communication/log_search/log_search_events_service.h"

namespace halvex::cloud {

ioc::ServiceCollection& addLogSearchEventsService(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<LogSearchEventsService>(
      [](ioc::ServiceProvider&) { return std::make_shared<OfflineLogSearchEventsService>(); });
}

}  // namespace halvex::cloud
