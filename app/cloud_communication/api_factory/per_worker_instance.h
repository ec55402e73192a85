#pragma once
#include <functional>
#include <memory>

#include "application/env/cloud_configuration.h"
#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// A process-wide object per worker, made on first use from the worker's service locator and the
// cloud configuration, and made again when either has been replaced since (tests, a new locator).
template <typename T>
std::shared_ptr<T> perWorkerInstance(const std::function<std::shared_ptr<T>()>& create) {
  struct Slot {
    std::shared_ptr<T> instance;
    std::weak_ptr<ioc::ServiceProvider> locator;
    unsigned long generation = 0;
  };
  thread_local Slot slot;
  auto locator = ioc::hasServiceLocator() ? ioc::serviceLocator() : nullptr;
  const bool sameLocator = !slot.locator.owner_before(locator) && !locator.owner_before(slot.locator) &&
                           (locator != nullptr) == !slot.locator.expired();
  if (!slot.instance || !sameLocator || slot.generation != env::CloudConfiguration::generation()) {
    slot.instance = create();
    slot.locator = locator;
    slot.generation = env::CloudConfiguration::generation();
  }
  return slot.instance;
}

}  // namespace halvex::cloud
