#pragma once
#include <memory>

#include <QCoro/QCoroTask>

namespace halvex {

// Reacts to the program being invoked again by the operating system (deep links on mobile).
class AppProcessController {
public:
  // Completes at once: the desktop program is not invoked through deep links.
  QCoro::Task<void> onAppProcessInvoked() { co_return; }
};

class AppProcessControllerFactory {
public:
  static std::unique_ptr<AppProcessController> create() { return std::make_unique<AppProcessController>(); }
};

}  // namespace halvex
