#pragma once
#include <cstdint>
#include <memory>
#include <set>

#include "domain/profiles/device_profile/device_profile.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/standard_qv_device.h"

// The certified (MID) meter behind a device whose profile has the data points "MidActivation"
// and "MidLockState", as the real meter behaves: the activation value 1 written into its
// activation pool makes it wait for its button; pressing the button locks it, so the lock
// indicator reads 1 from then on; a locked meter refuses (command not permitted) every write to
// its MID data points, so its parameters stay final.
namespace halvex::simulation {

struct MidMeterState {
  uint32_t activationPool = 0;
  uint32_t lockPool = 0;
  std::set<uint32_t> finalPools;  // the MID data points that the lock freezes
  bool waitingForButton = false;
};

// None when the profile has no MID meter. Call while building the device, after its standard
// commands are in place.
std::shared_ptr<MidMeterState> installMidMeter(qvbus::Device& device, std::shared_ptr<qvbus::StandardDeviceState> standard,
                                               const DeviceProfile& profile);

// The installer holds the meter's button: a meter waiting for it locks; any other press does
// nothing. True when it locked. Call inside Simulator::withDevice with that device.
bool pressMidMeterButton(qvbus::Device& device, MidMeterState& meter);

}  // namespace halvex::simulation
