/*
 * Gathers the texts of the statistics overlay from independent sources into one state. The
 * platform facts are fetched once, while the device, the duration of the last operation and the
 * open flag follow streams. Each source changes its own fields through update and leaves the
 * others as they were. The listeners hold the cubit weakly, so the streams don't keep it alive.
 */
#include "ui/device_view/debug_data/debug_data_cubit.h"

#include "shared/async/tasks.h"

namespace halvex::ui {
namespace {

std::string connectionText(ConnectionType type) {
  switch (type) {
    case ConnectionType::ble: return "BLE";
    case ConnectionType::nfc: return "NFC";
    case ConnectionType::usb: return "USB";
    case ConnectionType::simulation: return "Simulation";
    case ConnectionType::bleGateway: return "BLE gateway";
  }
  return {};
}

std::string chipText(DeviceChipType chip) {
  switch (chip) {
    case DeviceChipType::ams: return "AMS";
    case DeviceChipType::panasonic: return "Panasonic";
    case DeviceChipType::nxp: return "NXP";
  }
  return {};
}

}  // namespace

std::string textOf(PoweredState state) { return state == PoweredState::powered ? "powered" : "powerless"; }

// A powered device on USB without a chip type gives "powered, USB". With one, the chip's name
// comes first and the same text follows in parentheses.
std::string DebugDataCubit::deviceInfoText(const DebugDeviceInfo& info) {
  const auto powered = textOf(info.isPowered ? PoweredState::powered : PoweredState::powerless);
  const auto link = connectionText(info.connectionType);
  if (info.chipType) return chipText(*info.chipType) + " (" + powered + ", " + link + ")";
  return powered + ", " + link;
}

// Without a profile the name part is empty and the text begins with the comma. Every origin other
// than assets reads as EXTERNAL_STORAGE.
std::string DebugDataCubit::profileInfoText(const DebugDeviceInfo& info) {
  return (info.deviceProfile ? info.deviceProfile->name() : std::string()) + ", " +
         (info.deviceProfileOrigin == DeviceProfileOrigin::assets ? "BUILT_IN" : "EXTERNAL_STORAGE");
}

std::shared_ptr<DebugDataCubit> DebugDataCubit::create(std::shared_ptr<DebugDataService> service, Stream<bool> statsForNerds) {
  std::shared_ptr<DebugDataCubit> cubit(new DebugDataCubit(std::move(service)));
  std::weak_ptr<DebugDataCubit> weak = cubit;
  // The coroutine gets its values as parameters, not captures: parameters are copied into its
  // frame, while the temporary lambda is gone before the wait ends.
  fireAndForget([](std::weak_ptr<DebugDataCubit> self, std::shared_ptr<DebugDataService> source,
                   Stream<bool> stats) -> QCoro::Task<void> {
    DebugPlatformInfo platform;
    try {
      platform = co_await source->getInitialDebugData();
    } catch (const std::exception&) {
      // Without the platform facts the overlay shows its other lines.
    }
    // Locked only after the wait, so a slow answer doesn't prolong the cubit's life. Without the
    // closed check, a subscription could be added after close has already cancelled them all.
    auto c = self.lock();
    if (!c || c->isClosed()) co_return;
    c->update([&](DebugDataState& s) {
      s.appBuildNumber = "Halvex Ovrella " + platform.appVersion + " (" +
                         (platform.cloudTarget == env::HalvexCloudTarget::prod ? "prod" : "debug") + ")";
      s.platform = platform.operatingSystem ? std::optional<std::string>("Windows " + *platform.operatingSystem) : std::nullopt;
      s.model = platform.deviceModel;
      s.environment = platform.cloudHost;
    });
    // Subscribed only now, so isOpen stays false until the platform facts are in or have failed.
    c->subscriptions_.add(stats.listen([self](const bool& open) {
      if (auto cc = self.lock()) cc->update([&](DebugDataState& s) { s.isOpen = open; });
    }));
  }(weak, cubit->service_, std::move(statsForNerds)));
  cubit->subscriptions_.add(cubit->service_->deviceInfoStream().listen([weak](const std::optional<DebugDeviceInfo>& info) {
    auto c = weak.lock();
    if (!c) return;
    // A missing device clears only its own two lines; the durations and platform facts stay.
    if (!info) return c->emitState(c->state().clearDeviceConnectionInfo());
    c->update([&](DebugDataState& s) {
      s.deviceInfo = deviceInfoText(*info);
      s.profileInfo = profileInfoText(*info);
    });
  }));
  cubit->subscriptions_.add(cubit->service_->durationStream().listen([weak](const DurationRecord& record) {
    auto c = weak.lock();
    if (!c) return;
    // A LIVE_TREND record puts dashes over the earlier numbers. A record without a workflow isn't
    // equal to that name, so its numbers are shown.
    const bool hidden = record.workflow == std::optional<std::string>("LIVE_TREND");
    c->update([&](DebugDataState& s) {
      s.totalDatapoints = hidden ? "-" : std::to_string(record.numberOfDataPoints);
      s.durationOfOperation = hidden ? "-" : std::to_string(record.durationMs);
      s.durationPerOperation = hidden ? "-" : std::to_string(record.msPerDataPoint);
    });
  }));
  return cubit;
}

// Works on a copy and emits it whole. The change runs before this returns, so callers may capture
// locals by reference.
void DebugDataCubit::update(const std::function<void(DebugDataState&)>& change) {
  auto next = state();
  change(next);
  emitState(std::move(next));
}

void DebugDataCubit::close() {
  // Cancelled before the base closes, so that no listener emits into a closed cubit.
  subscriptions_.cancelAll();
  SafeCubit<DebugDataState>::close();
}

}  // namespace halvex::ui
