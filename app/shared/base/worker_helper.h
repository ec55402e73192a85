#pragma once
#include <functional>
#include <optional>
#include <utility>

#include "shared/ioc/service_provider.h"

namespace halvex {

// Prepares the entry of a new worker so that it logs through the dispatcher worker and, when
// asked, has a service locator of its own (the main worker's is never shared).
class WorkerHelper {
public:
  using ServiceLocatorInitializer = std::function<void(ioc::ServiceCollection&)>;

  // Call on the main worker. With connectToBackgroundChannel set from any other worker it fails
  // with a StateError, since only the main worker holds the identity token the channel needs.
  template <typename R>
  static std::function<R()> createWorkerReadyFunction(
      std::function<R()> function, bool connectToBackgroundChannel = false,
      std::optional<ServiceLocatorInitializer> serviceLocatorInitializer = std::nullopt) {
    auto prepare = prepareWorker(connectToBackgroundChannel, std::move(serviceLocatorInitializer));
    return [prepare = std::move(prepare), function = std::move(function)]() -> R {
      prepare();
      return function();
    };
  }

private:
  // Captures what the worker needs on the calling (main) worker; the result runs inside the new one.
  static std::function<void()> prepareWorker(bool connectToBackgroundChannel,
                                             std::optional<ServiceLocatorInitializer> serviceLocatorInitializer);
};

}  // namespace halvex
