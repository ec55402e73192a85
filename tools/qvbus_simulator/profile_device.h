#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/device/serial_number.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "qvbus_simulator/mid_meter.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/standard_qv_device.h"

// A simulated bus device made from a device profile alone, accepting the bus login with the
// system's unlock value as a real one does: every bus data point holds its value
// in the place the profile reads it from (data pool, memory address or the answer of its own
// command), encoded as the application encodes it.
//
//   auto device = halvex::simulation::installProfileDevice(bus, 0x01, profile,
//                                                          {serial, "ACT-Compact 24", {{"SetPoint", value}}});
namespace halvex::simulation {

struct ProfileDeviceSettings {
  SerialNumber serialNumber;
  // Type text of the device; also the value of a data point read from the type's memory address
  // (0xFA68) or its data pool (50003) unless `values` names one.
  std::string type;
  // Values by data point name; a data point not named holds its default value, or zero/blank.
  std::map<std::string, DevicePropertyValue> values;
};

struct ProfileDeviceState {
  uint64_t identity = 0;  // the device's on the simulator (Simulator::withDeviceOf)
  std::shared_ptr<qvbus::StandardDeviceState> standard;
  // The data bytes a data point's own read command answers, by that command's op code.
  std::map<int64_t, qvbus::Bytes> commandData;
  // The certified meter of a device that has one (its button: pressMidMeterButton).
  std::shared_ptr<MidMeterState> midMeter;
};

// The device bytes of a data point: the given value, else its default, else zero/blank. A value
// the application cannot encode for this data point leaves its bytes zero.
qvbus::Bytes profileValueBytes(const DeviceProperty& property, const std::optional<DevicePropertyValue>& value);

// Adds the device at `busCode` (replacing one there). The returned state is changed by the
// simulator's thread: read it inside Simulator::withDevice.
std::shared_ptr<ProfileDeviceState> installProfileDevice(qvbus::Simulator& bus, uint8_t busCode,
                                                         const DeviceProfile& profile,
                                                         const ProfileDeviceSettings& settings);

// Puts a new value into the place the data point is read from, as the device's own measurement
// would (call inside Simulator::withDevice with that device).
void setProfileValue(qvbus::Device& device, ProfileDeviceState& state, const DeviceProperty& property,
                     const DevicePropertyValue& value);

// The bytes the data point holds now, where the device reads it from (call inside
// Simulator::withDevice with that device); none when the simulator keeps no place for it.
std::optional<qvbus::Bytes> heldProfileValueBytes(const qvbus::Device& device, const ProfileDeviceState& state,
                                                  const DeviceProperty& property);

// A measured value that swings slowly between two values, so a demo's live values and trends move.
struct WanderingValue {
  std::shared_ptr<ProfileDeviceState> state;
  DeviceProperty property;
  double low = 0, high = 0;
};

// Sets each wandering value for the time since the start (one swing per period), on its device
// wherever addressing has moved it.
void wander(qvbus::Simulator& bus, const std::vector<WanderingValue>& values, double seconds, double periodSeconds = 90);

// The delivered profile of this name from a folder of profile documents; none when missing or
// rejected by the loader.
std::optional<DeviceProfile> loadProfileFile(const std::string& folder, const std::string& name);

}  // namespace halvex::simulation
