#include "device_communication/initializer/configure_services.h"

namespace halvex::device_communication {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) { return services; }

}  // namespace halvex::device_communication
