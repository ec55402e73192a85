#include "shared/base/worker_helper.h"

#include "shared/async/post.h"
#include "shared/exceptions/state_error.h"

namespace halvex {

std::function<void()> WorkerHelper::prepareWorker(bool connectToBackgroundChannel,
                                                  std::optional<ServiceLocatorInitializer> serviceLocatorInitializer) {
  const bool hasIdentityToken = isMainWorker();
  if (connectToBackgroundChannel && !hasIdentityToken)
    throw StateError("Main worker identity token is missing, skipping worker preparation");
  return [serviceLocatorInitializer = std::move(serviceLocatorInitializer)] {
    if (serviceLocatorInitializer) {
      ioc::ServiceCollection services;
      (*serviceLocatorInitializer)(services);
      ioc::setServiceLocator(services.buildServiceLocator());
    }
  };
}

}  // namespace halvex
