#pragma once
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// Registers the cloud-communication services, in a fixed order.
ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
