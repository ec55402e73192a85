#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "shared/ioc/service_provider.h"

namespace halvex::cloud {

// Brings up the cloud side at start-up: the background agent's scheduled task and its readiness,
// the signed-in user stream. A failure propagates to start-up, which reports it as unrecoverable.
class CloudInitializer {
public:
  virtual ~CloudInitializer() = default;
  virtual QCoro::Task<void> initialize() = 0;
};

// Without the cloud client and the background agent there is nothing to bring up: demo mode and
// a program without cloud access start the same way.
class LocalOnlyCloudInitializer final : public CloudInitializer {
public:
  QCoro::Task<void> initialize() override;
};

ioc::ServiceCollection& addCloudInitializerAsync(ioc::ServiceCollection& services);

}  // namespace halvex::cloud
