#pragma once
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

// Registers the user-interface services, in a fixed order.
ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services);

}  // namespace halvex::ui
