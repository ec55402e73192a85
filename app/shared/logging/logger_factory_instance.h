#pragma once
#include <string>

#include "halvex_logging/logger.h"
#include "shared/type_name.h"

namespace halvex::logging {

// The calling worker's source of loggers. Classes take one named after their own type, once:
//   LoggerPtr logger_ = LoggerFactoryInstance::getLogger<UsbGatewayScanner>();
class LoggerFactoryInstance {
public:
  template <typename T>
  static LoggerPtr getLogger() {
    return getLoggerByName(typeNameOf<T>());
  }
  static LoggerPtr getLoggerByName(const std::string& name);
};

}  // namespace halvex::logging
