#pragma once
#include "shared/ioc/service_provider.h"

namespace halvex::infrastructure {

// Registers the infrastructure services, in a fixed order.
ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services);

}  // namespace halvex::infrastructure
