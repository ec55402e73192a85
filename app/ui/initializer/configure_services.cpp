#include "ui/initializer/configure_services.h"

namespace halvex::ui {

ioc::ServiceCollection& configureServices(ioc::ServiceCollection& services) { return services; }

}  // namespace halvex::ui
