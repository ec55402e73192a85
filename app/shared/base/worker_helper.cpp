/*
 * Splits worker setup into two halves: the calling worker checks its identity and captures the
 * logger initializer, and the returned function applies both settings inside the new worker.
 */
#include "shared/base/worker_helper.h"

#include "shared/async/post.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_context.h"

namespace halvex {

std::function<void()> WorkerHelper::prepareWorker(bool connectToBackgroundChannel,
                                                  std::optional<ServiceLocatorInitializer> serviceLocatorInitializer) {
  const bool hasIdentityToken = isMainWorker();
  if (connectToBackgroundChannel && !hasIdentityToken)
    throw StateError("Main worker identity token is missing, skipping worker preparation");
  auto loggerInitializer = logging::LoggerContextInstance::getWorkerLoggerInitializer();
  return [loggerInitializer, serviceLocatorInitializer = std::move(serviceLocatorInitializer)] {
    // Logging comes first, so whatever the service initializer logs already takes the worker's
    // route.
    loggerInitializer.run();  // its log calls then go to the dispatcher worker
    if (serviceLocatorInitializer) {
      ioc::ServiceCollection services;
      (*serviceLocatorInitializer)(services);
      // Without an initializer this is never reached and the worker gets no locator from here.
      ioc::setServiceLocator(services.buildServiceLocator());
    }
  };
}

}  // namespace halvex
