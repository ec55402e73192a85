/*
 * Declares the state of the simulated-device screen and the cubit that changes it. Stream values
 * and user actions go through update(), which copies the state, changes the copy and emits it
 * without a device; only a successful selection emits one.
 */
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "application/debug_data/debug_data_service.h"
#include "application/device_connection/connection_holders.h"
#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "application/repositories/device_profile_repository.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui {

// The first three values form the family group, the last two the origin group. Values within a
// group are alternatives; a profile has to pass both groups.
enum class SimulateDeviceFilter { air, water, sensors, internalProfiles, externalProfiles };

struct SimulateDeviceState {
  bool poweredMode = true;
  // Unfiltered, with external entries already carrying their prefix.
  std::vector<UiProfile> uiProfiles;
  std::vector<SimulateDeviceFilter> filterOptions;  // in the order selected
  bool demoModeEnabled = true;
  bool expertModeEnabled = false;
  bool useProfileName = false;
  bool debugModeEnabled = false;
  bool loadExternalProfilesEnabled = false;
  // True from a selection until the user navigates back or the load fails; further selections are
  // ignored meanwhile.
  bool deviceSelected = false;
  std::shared_ptr<SimulatedDevice> simulatedDevice;  // one-shot

  bool hasFilter(SimulateDeviceFilter f) const;
  // The listed profiles: admitted, filtered and sorted by the shown name.
  std::vector<UiProfile> filteredUiProfiles() const;
  // Compares the device by pointer and filterOptions in order, so the same chips selected in
  // another order make a different state.
  bool operator==(const SimulateDeviceState&) const = default;
};

// The simulated-device screen's state: the profiles that can be simulated, their filters, and the
// device built from a chosen one.
class SimulateDeviceCubit final : public SafeCubit<SimulateDeviceState>,
                                  public std::enable_shared_from_this<SimulateDeviceCubit> {
public:
  struct Sources {
    Stream<bool> demoModeEnabled;
    Stream<bool> expertDemoModeEnabled;
    Stream<bool> useProfileNameForDemoMode;
    Stream<bool> debugModeActive;
    Stream<bool> loadExternalProfiles;
  };
  struct Dependencies {
    std::shared_ptr<DeviceProfileRepository> deviceProfiles;
    std::shared_ptr<UiProfileRepository> uiProfiles;
    std::shared_ptr<ConnectionTypeService> connectionType;
    std::shared_ptr<DebugDataService> debugData;  // may be none
  };
  static std::shared_ptr<SimulateDeviceCubit> create(Dependencies dependencies, Sources sources);
  // Public for std::make_shared. An object built directly neither loads profiles nor listens to
  // the sources, so use create().
  explicit SimulateDeviceCubit(Dependencies dependencies);

  void onFilterToggled(SimulateDeviceFilter filter);
  QCoro::Task<void> onUiProfileSelected(UiProfile profile);
  void onNavigatedBack();
  void close() override;

private:
  QCoro::Task<void> loadDeliveredProfiles();
  void subscribe(Sources sources);
  void emitWithoutDevice(SimulateDeviceState next);
  template <typename F>
  void update(F&& change) {
    // The change works on a copy, so listeners get the finished state and not a half-changed one.
    auto next = state();
    change(next);
    emitWithoutDevice(std::move(next));
  }

  Dependencies d_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
