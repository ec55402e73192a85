/*
 * Gathers the figures for a statistics overlay. Device details and operation timings are pushed in
 * through the update methods and broadcast to stream subscribers, while program and computer
 * details are fetched on each call of getInitialDebugData. A device update combines the passed
 * configuration with the type currently held by the connection type service, so that service must
 * know the type before an update can carry data.
 */
#include "application/debug_data/debug_data_service.h"

#include <cmath>

#include <QUrl>

#include "application/env/env.h"
#include "shared/exceptions/state_error.h"

namespace halvex {

DurationRecord makeDurationRecord(int numberOfDataPoints, std::chrono::microseconds duration, std::optional<std::string> workflow) {
  // Fractions are cut off: 1999 µs counts as 1 ms, and 900 µs as 0, which leaves perPoint at 0.
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  int64_t perPoint = 0;
  if (ms != 0 && numberOfDataPoints != 0) {
    const double exact = static_cast<double>(ms) / numberOfDataPoints;
    // 3 ms over 7 points is about 0.43 and becomes 1; 5 ms over 2 points is 2.5 and becomes 3.
    perPoint = exact < 1.0 ? 1 : static_cast<int64_t>(std::llround(exact));
  }
  return {numberOfDataPoints, ms, perPoint, std::move(workflow)};
}

void DebugDataServiceImpl::updateDeviceInfo(std::optional<DeviceConfiguration> configuration) {
  const auto type = connectionTypeService_->connectionType();
  if (!configuration || !type) {
    // Publishing the empty value, rather than nothing, lets subscribers drop the device they
    // showed before.
    deviceInfo_.add(std::nullopt);
    return;
  }
  deviceInfo_.add(DebugDeviceInfo{*type, configuration->metadata()->isPowered(), configuration->deviceProfile(),
                                  configuration->deviceProfile()->deviceProfileOrigin(),
                                  configuration->metadata()->chipType()});
}

void DebugDataServiceImpl::updateOperationDuration(int numberOfDataPoints, std::chrono::microseconds duration,
                                                   std::optional<std::string> workflow) {
  durations_.add(makeDurationRecord(numberOfDataPoints, duration, std::move(workflow)));
}

QCoro::Task<DebugPlatformInfo> DebugDataServiceImpl::getInitialDebugData() {
  // Thrown inside a coroutine, so the caller meets it when awaiting the task, not at the call.
  if (!platformInformation_ || !appVersion_) throw StateError("DebugDataService has no platform information");
  const auto attributes = co_await platformInformation_->infos();
  // The map lives in the coroutine frame, so the captured reference stays valid across the later
  // co_await. A missing key gives none instead of failing.
  auto attribute = [&attributes](PlatformAttribute key) -> std::optional<std::string> {
    auto it = attributes.find(key);
    if (it == attributes.end()) return std::nullopt;
    return it->second;
  };
  DebugPlatformInfo info;
  info.appVersion = co_await appVersion_->version();
  info.cloudHost = QUrl(QString::fromStdString(env::Env::halvexCloudBaseUrl())).host().toStdString();
  info.cloudTarget = env::SharedEnv::cloudTarget();
  // The attribute already names the system ("Debian GNU/Linux 12 ..."), so nothing is prefixed.
  info.operatingSystem = attribute(PlatformAttribute::operatingSystemVersion);
  info.deviceModel = attribute(PlatformAttribute::model);
  co_return info;
}

void addDebugDataService(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<DebugDataService>([](ioc::ServiceProvider& locator) {
    return std::make_shared<DebugDataServiceImpl>(locator.get<ConnectionTypeService>(),
                                                  locator.get<PlatformInformationProvider>(),
                                                  locator.get<platform_information::AppVersionProvider>());
  });
}

}  // namespace halvex
