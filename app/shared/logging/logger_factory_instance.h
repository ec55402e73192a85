#pragma once
#include <memory>
#include <string>

#include "halvex_logging/logger.h"
#include "halvex_logging/logger_factory.h"
#include "shared/type_name.h"

namespace halvex::logging {

// The calling worker's source of loggers. Classes take one named after their own type, once:
//   LoggerPtr logger_ = LoggerFactoryInstance::getLogger<UsbGatewayScanner>();
// On the main worker the factory posts through the logging context (creating it); on any other
// worker it posts to the dispatcher port registered under the worker's port name, and fails with
// StateError "LoggerFactoryInstance not initialized" when none is registered.
class LoggerFactoryInstance {
public:
  template <typename T>
  static LoggerPtr getLogger() {
    return getLoggerByName(typeNameOf<T>());
  }
  static LoggerPtr getLoggerByName(const std::string& name);
  // The calling worker's factory, made on first use.
  static const LoggerFactory& get();
};

}  // namespace halvex::logging
