#pragma once
#include <string>

#include "halvex_logging/logger.h"

namespace halvex::logging {

// Makes loggers that post to one worker's event channel.
class LoggerFactory {
public:
  virtual ~LoggerFactory() = default;
  virtual LoggerPtr getLogger(const std::string& name) const = 0;
};

}  // namespace halvex::logging
