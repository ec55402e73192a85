#include "shared/initializer/configure_services.h"

namespace halvex::shared {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) { return services; }

}  // namespace halvex::shared
