#pragma once
#include "shared/ioc/service_provider.h"

namespace halvex::application {

// Registers the application-layer services, in a fixed order.
ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services);

}  // namespace halvex::application
