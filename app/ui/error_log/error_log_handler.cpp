#include "ui/error_log/error_log_handler.h"

#include "shared/ioc/service_provider.h"

namespace halvex::ui {

void addErrorLogHandler(ioc::ServiceCollection& services) {
  services.addSingletonFactory<ErrorLogHandler>([] { return std::make_shared<ErrorLogHandlerImpl>(); });
}

}  // namespace halvex::ui
