#pragma once
#include "shared/ioc/service_provider.h"

namespace halvex::device_communication {

// Registers the device-communication services, in a fixed order.
ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services);

}  // namespace halvex::device_communication
