#pragma once
#include "shared/ioc/service_provider.h"

namespace halvex::shared {

// Registers the shared services, in a fixed order.
ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services);

}  // namespace halvex::shared
