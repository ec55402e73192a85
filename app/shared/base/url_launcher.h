#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "halvex_logging/logger.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex {

// Opens an address in an external application (the default browser for web addresses).
class UrlLauncher {
public:
  virtual ~UrlLauncher() = default;
  // True once handed to the desktop; false (after logging) when that throws.
  virtual QCoro::Task<bool> launch(std::string url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
  QCoro::Task<bool> launch(std::string url) override;
};

void addUrlLauncher(ioc::ServiceCollection& services);

}  // namespace halvex
