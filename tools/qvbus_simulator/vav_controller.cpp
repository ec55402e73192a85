/*
 * Plays a ventilation flow controller on the simulated bus by wrapping the handlers of an
 * installed profile device. Reads of the flow or pressure pool first compute a fresh value, and
 * successful writes are passed on to be acted upon. An outer layer around the handlers keeps the
 * device silent during a restart. All layers share one VavControllerState, which holds the pool
 * numbers, the duct's flow constant, the factory values and the restart deadline.
 */
#include "qvbus_simulator/vav_controller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace halvex::simulation {
namespace {

constexpr uint8_t kSetData = 110;   // first block of a pool write: pool number, then data
constexpr uint8_t kNextData = 112;  // the next blocks of that pool
constexpr uint8_t kGetData = 111;   // a pool read: pool number

// pool() can look up just these names, since installVavController fills the state's map from this
// list.
constexpr const char* kRoles[] = {"DeltaPressureNominal", "VolumeFlowNominal",       "VolumeFlowReference",
                                  "MinimalDeltaPressure", "ActualVolumeFlow",        "ActualDeltaPressure",
                                  "MotorMode",            "ModulePoeEnabled",        "ResetConfigurationCommand",
                                  "RestartCommand"};
// measure() treats every other mode value as fully open.
constexpr int kMotorAutomatic = 0, kMotorStopped = 1;

// The damper hunting around the flow in automatic mode, as a share of it.
constexpr std::array<double, 8> kHunting{-0.04, -0.02, 0, 0.02, 0.04, 0.02, 0, -0.02};
// The pressure sensor's ripple with the damper still, in tenths of a pascal.
constexpr std::array<double, 3> kRipple{0, 1, -1};

// High byte first: {0x01, 0xF4} gives 500. Bytes missing at the end count as zero.
double bigEndian(const qvbus::Bytes& bytes, size_t length) {
  double value = 0;
  for (size_t i = 0; i < length; ++i) value = value * 256 + (i < bytes.size() ? bytes[i] : 0);
  return value;
}

// Values out of range stop at the limits instead of wrapping: 70000 becomes 65535, and a negative
// value becomes 0.
qvbus::Bytes twoBytes(double value) {
  const auto raw = static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
  return {static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)};
}

// Takes the raw pool number, so 1234 with "Pa" becomes "123.4 Pa".
std::string tenths(double raw, const char* unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f %s", raw / 10, unit);
  return text;
}

uint32_t pool(const VavControllerState& state, const char* name) { return state.pools.at(name); }

// An unsigned number as its pool holds it (the pool has the data point's length).
double number(const qvbus::Device& device, uint32_t pool) {
  const auto found = device.pools.find(pool);
  // A missing or an empty pool counts as 0, and at most the first four bytes are used.
  return found == device.pools.end() ? 0 : bigEndian(found->second, std::min<size_t>(found->second.size(), 4));
}

void tell(const VavControllerState& state, const qvbus::Device& device, const std::string& what) {
  if (!state.report) return;
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, "the VAV controller at bus code 0x%02X ", device.busCode);
  state.report(prefix + what);
}

// What the sensor measures now, and the flow the controller makes of it, into their pools.
void measure(qvbus::Device& device, VavControllerState& state, bool nextReading) {
  const double reference = number(device, pool(state, "VolumeFlowReference")) / 10;  // m³/h driven by the rig
  const int motor = static_cast<int>(number(device, pool(state, "MotorMode")));
  // A pressure read uses the current step and then moves on, while a flow read leaves the step
  // alone. With unchanged settings, repeated flow reads therefore agree with each other and with
  // the pressure read that follows.
  const unsigned step = nextReading ? state.pressureReads++ : state.pressureReads;
  double flow = reference;
  // At step 0 a reference of 300 m³/h becomes 288.
  if (motor == kMotorAutomatic) flow *= 1 + kHunting[step % kHunting.size()];
  else if (motor != kMotorStopped) flow *= 1.1;  // fully open: the rig's fan gives a little more
  // Pressure grows with the square of the flow: with a constant of 50, a flow of 250 m³/h gives 25
  // Pa, held as 250.
  double pressure = state.flowConstant > 0 ? std::pow(flow / state.flowConstant, 2) * 10 : 0;  // tenths of Pa
  // The ripple needs some pressure to start with, so a duct without flow stays at exactly 0.
  if (motor == kMotorStopped && pressure > 0) pressure = std::max(0.0, pressure + kRipple[step % kRipple.size()]);
  // Rounded before the flow is derived, so that both pools rest on the same whole tenth of a
  // pascal.
  pressure = std::round(pressure);
  const double nominal = number(device, pool(state, "VolumeFlowNominal"));
  const double calibrated = number(device, pool(state, "DeltaPressureNominal"));
  // Uses the calibration stored in the pools, not the duct's true constant, so a wrong calibration
  // shows a wrong flow. With nominal 5000, pressure 1000 and calibrated 4000 the result is 2500,
  // or 250.0 m³/h, whatever really flows.
  const double shown = calibrated > 0 ? nominal * std::sqrt(pressure / calibrated) : 0;
  device.pools[pool(state, "ActualDeltaPressure")] = twoBytes(pressure);
  device.pools[pool(state, "ActualVolumeFlow")] = twoBytes(shown);
}

void restart(qvbus::Device& device, VavControllerState& state) {
  // Sets a deadline without waiting. The write that asked for the restart still gets its answer,
  // and the silence starts with the next command.
  state.offlineUntil = qvbus::Clock::now() + state.restartTime;
  state.restarting = true;
  state.device->standard->loggedIn = false;
  tell(state, device, "restarts");
}

// A pool write has landed: the controller acts on its commands and tells what changed.
void written(qvbus::Device& device, VavControllerState& state, uint32_t written) {
  // Reads the pool as it stands after the write, so a value is judged by what the device now
  // holds.
  const auto value = [&](const char* name) { return number(device, pool(state, name)); };
  if (written == pool(state, "ResetConfigurationCommand") && value("ResetConfigurationCommand") == 1) {
    // Pools outside the factory snapshot keep their values. Inside this loop, number is the pool
    // number and hides the function of that name.
    for (const auto& [number, bytes] : state.factory) device.pools[number] = bytes;
    device.pools[written] = {0};
    tell(state, device, "has reset its configuration to the factory values");
    restart(device, state);
  } else if (written == pool(state, "RestartCommand") && value("RestartCommand") == 1) {
    // Back to 0, so a further block written to this pool does not start the restart again.
    device.pools[written] = {0};
    restart(device, state);
  } else if (written == pool(state, "ModulePoeEnabled")) {
    tell(state, device, value("ModulePoeEnabled") == 1 ? "has PoE on" : "has PoE off");
  } else if (written == pool(state, "DeltaPressureNominal")) {
    tell(state, device, "holds the differential pressure at nominal flow " + tenths(number(device, written), "Pa"));
  } else if (written == pool(state, "MotorMode")) {
    static const char* modes[] = {"automatic", "stopped", "fully open"};
    const auto mode = static_cast<size_t>(value("MotorMode"));
    tell(state, device, std::string("has its motor ") + (mode < 3 ? modes[mode] : "in an unknown mode"));
  }
}

}  // namespace

// Has to hold before installVavController is called, which uses each role's property and pool
// number unchecked.
bool isVavControllerProfile(const DeviceProfile& profile) {
  for (const char* name : kRoles) {
    const auto property = profile.getDevicePropertyByName(name);
    if (!property || !property->poolId) return false;
  }
  return true;
}

// Gives the raw number without measuring anew. The name must be a key of state.pools, or at()
// throws.
double vavPoolNumber(const qvbus::Device& device, const VavControllerState& state, const std::string& name) {
  return number(device, state.pools.at(name));
}

std::string describeVavController(const qvbus::Device& device, const VavControllerState& state) {
  const auto get = [&](const char* name) { return vavPoolNumber(device, state, name); };
  return std::string("PoE ") + (get("ModulePoeEnabled") == 1 ? "on" : "off") + ", differential pressure at nominal flow " +
         tenths(get("DeltaPressureNominal"), "Pa") + ", nominal flow " + tenths(get("VolumeFlowNominal"), "m3/h") +
         ", reference flow " + tenths(get("VolumeFlowReference"), "m3/h") + ", motor mode " +
         std::to_string(static_cast<int>(get("MotorMode")));
}

// trueDpAtNominalPa is the duct's real pressure at nominal flow, in pascals; the
// DeltaPressureNominal pool holds what the controller believes, in tenths. The returned state is
// the one the handlers use, so changes to it take effect on the running device.
std::shared_ptr<VavControllerState> installVavController(qvbus::Simulator& bus, uint8_t busCode, const DeviceProfile& profile,
                                                         const ProfileDeviceSettings& settings, double trueDpAtNominalPa,
                                                         std::function<void(const std::string&)> report) {
  auto state = std::make_shared<VavControllerState>();
  state->report = std::move(report);
  state->device = installProfileDevice(bus, busCode, profile, settings);
  for (const char* name : kRoles) state->pools[name] = static_cast<uint32_t>(*profile.getDevicePropertyByName(name)->poolId);
  // Left out of the factory snapshot, so a reset brings back neither old readings nor old command
  // values.
  const std::vector<uint32_t> notSettings{pool(*state, "ActualVolumeFlow"), pool(*state, "ActualDeltaPressure"),
                                          pool(*state, "ResetConfigurationCommand"), pool(*state, "RestartCommand")};
  bus.withDeviceOf(state->device->identity, [&](qvbus::Device& device) {
    const double nominal = number(device, pool(*state, "VolumeFlowNominal")) / 10;
    // A nominal flow of 500 m³/h at 100 Pa gives 50. Without a positive pressure the constant is 0
    // and measure() reports no pressure.
    state->flowConstant = trueDpAtNominalPa > 0 ? nominal / std::sqrt(trueDpAtNominalPa) : 0;
    for (const auto& property : profile.properties()) {
      if (!property.poolId || !property.isWritable()) continue;
      const auto number = static_cast<uint32_t>(*property.poolId);
      if (std::find(notSettings.begin(), notSettings.end(), number) == notSettings.end()) state->factory[number] = device.pools[number];
    }
    // Fills both measured pools before the first read without using up a step.
    measure(device, *state, false);

    const auto standard = state->device->standard;
    // A copy, because onCommand replaces the entry and the new handler still needs the old one.
    const auto read = device.handlers.at(kGetData);
    device.onCommand(kGetData, [vav = state, read](qvbus::Device& d, const qvbus::Bytes& p) {
      // Measuring comes before the inner read, so the answer carries the new value. Parameters of
      // another length go straight on to the inner handler, which decides the answer.
      if (p.size() == 2) {
        const uint32_t asked = static_cast<uint32_t>((p[0] << 8) | p[1]);
        if (asked == pool(*vav, "ActualDeltaPressure") || asked == pool(*vav, "ActualVolumeFlow"))
          measure(d, *vav, asked == pool(*vav, "ActualDeltaPressure"));
      }
      return read(d, p);
    });
    for (const uint8_t write : {kSetData, kNextData}) {
      const auto inner = device.handlers.at(write);
      device.onCommand(write, [vav = state, inner, standard](qvbus::Device& d, const qvbus::Bytes& p) {
        auto answer = inner(d, p);
        // A next block names no pool in its parameters, so the current pool tells where it landed.
        // Refused writes have no effect here.
        if (answer.kind == qvbus::Answer::Kind::ok) written(d, *vav, standard->currentPool);
        return answer;
      });
    }
    // While it restarts the controller hears nothing: every command goes unanswered.
    for (auto& [opCode, handler] : device.handlers) {
      // The capture copies the old handler before the assignment replaces it. This loop has to
      // stay last so that it also covers the read and write wrappers above.
      handler = [vav = state, inner = handler](qvbus::Device& d, const qvbus::Bytes& p) {
        if (vav->restarting) {
          if (qvbus::Clock::now() < vav->offlineUntil) return qvbus::Answer::none();
          // No timer ends the restart: the first command after the deadline clears the flag,
          // reports the return and is then answered normally.
          vav->restarting = false;
          tell(*vav, d, "is back on the bus");
        }
        return inner(d, p);
      };
    }
  });
  return state;
}

}  // namespace halvex::simulation
