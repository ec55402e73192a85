#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "domain/profiles/device_profile/device_profile.h"
#include "qvbus_simulator/profile_device.h"
#include "qvbus_simulator/qvbus_simulator.h"

// A VAV compact controller on a test rig, as the real controller behaves: the rig drives the
// reference flow through the unit; with the motor stopped the damper holds still, so the
// measured differential pressure settles at the unit's pressure for that flow (with a small
// ripple), while the automatic mode keeps the damper hunting around it. The controller shows as
// its actual flow what its own calibration makes of that pressure (nominal flow at the
// differential pressure at nominal flow), so the flow it reports comes right once it is
// calibrated. It also holds its network module's PoE switch, resets its configuration to the
// factory values and restarts on the commands of its profile: after either command it drops off
// the bus for its restart time, forgets its bus login, and comes back.
//
//   auto vav = halvex::simulation::installVavController(bus, 0x02, profile, settings,
//                                                       [](const std::string& line) { puts(line.c_str()); });
namespace halvex::simulation {

struct VavControllerState {
  std::shared_ptr<ProfileDeviceState> device;
  // Pools of the controller's roles (data point names of its profile).
  std::map<std::string, uint32_t> pools;
  // The unit's flow constant: flow (m³/h) = constant × √(differential pressure in Pa).
  double flowConstant = 0;
  // The pools as they left the factory, restored by a configuration reset.
  std::map<uint32_t, qvbus::Bytes> factory;
  std::chrono::milliseconds restartTime{5000};
  qvbus::Clock::time_point offlineUntil{};
  bool restarting = false;  // reported "back on the bus" once it answers again
  unsigned pressureReads = 0;
  std::function<void(const std::string&)> report;
};

// True when the profile has the data points of a VAV compact controller (flows, pressures,
// motor, PoE switch, reset and restart commands) in data pools.
bool isVavControllerProfile(const DeviceProfile& profile);

// Adds the controller at `busCode`. `trueDpAtNominalPa` is the unit's real differential pressure
// at the nominal flow it holds now: the value a calibration should find. Its changes (PoE,
// calibration result, motor, reset, restart) are told to `report`, one line each.
std::shared_ptr<VavControllerState> installVavController(qvbus::Simulator& bus, uint8_t busCode, const DeviceProfile& profile,
                                                         const ProfileDeviceSettings& settings, double trueDpAtNominalPa = 150,
                                                         std::function<void(const std::string&)> report = {});

// A data point of the controller as its pools hold it now (raw device units: tenths for flows and
// pressures). Call inside Simulator::withDevice with that device.
double vavPoolNumber(const qvbus::Device& device, const VavControllerState& state, const std::string& name);

// One line of what the controller holds: PoE, the calibration values and the motor mode.
std::string describeVavController(const qvbus::Device& device, const VavControllerState& state);

}  // namespace halvex::simulation
