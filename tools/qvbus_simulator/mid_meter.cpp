/*
 * Puts a guard in front of the two pool write commands of a simulated device, so that a locked
 * meter turns down writes to its MID pools. The lock is not kept in MidMeterState: it is the first
 * byte of the device's lock pool, which the guard looks up on each write. An activation write sets
 * waitingForButton, and pressMidMeterButton uses that flag up and writes the lock pool.
 */
#include "qvbus_simulator/mid_meter.h"

#include <optional>
#include <string>

namespace halvex::simulation {
namespace {

constexpr uint8_t kSetData = 110;   // first block of a pool write: pool number, then data
constexpr uint8_t kNextData = 112;  // the next blocks of the pool chosen by kSetData
constexpr uint8_t kCommandNotPermitted = 12;

std::optional<uint32_t> poolOf(const DeviceProfile& profile, const std::string& name) {
  const auto property = profile.getDevicePropertyByName(name);
  if (!property || !property->poolId) return std::nullopt;
  return static_cast<uint32_t>(*property->poolId);
}

bool locked(const qvbus::Device& device, const MidMeterState& meter) {
  const auto pool = device.pools.find(meter.lockPool);
  return pool != device.pools.end() && !pool->second.empty() && pool->second.front() == 1;
}

bool holdsActivationValue(const qvbus::Device& device, const MidMeterState& meter) {
  const auto pool = device.pools.find(meter.activationPool);
  return pool != device.pools.end() && !pool->second.empty() && pool->second.front() == 1;
}

}  // namespace

std::shared_ptr<MidMeterState> installMidMeter(qvbus::Device& device, std::shared_ptr<qvbus::StandardDeviceState> standard,
                                               const DeviceProfile& profile) {
  const auto activation = poolOf(profile, "MidActivation");
  const auto lock = poolOf(profile, "MidLockState");
  const auto setData = device.handlers.find(kSetData);
  const auto nextData = device.handlers.find(kNextData);
  if (!activation || !lock || setData == device.handlers.end() || nextData == device.handlers.end()) return nullptr;
  auto meter = std::make_shared<MidMeterState>();
  meter->activationPool = *activation;
  meter->lockPool = *lock;
  // MidActivation falls under this prefix too, so after locking it cannot be rewritten to make the
  // meter wait again.
  for (const auto& property : profile.properties())
    if (property.poolId && property.name.rfind("Mid", 0) == 0 && property.name != "MidLockState")
      meter->finalPools.insert(static_cast<uint32_t>(*property.poolId));

  // Both write commands go through the lock; a write of the activation value makes the meter wait.
  const auto guarded = [meter, standard](qvbus::CommandHandler write, bool first) {
    return [meter, standard, write, first](qvbus::Device& d, const qvbus::Bytes& p) {
      // A first block names its pool high byte first, so 0xC3 0x51 means pool 50001. Later blocks
      // carry no number and belong to the pool already chosen.
      const uint32_t pool = first && p.size() >= 2 ? static_cast<uint32_t>((p[0] << 8) | p[1]) : standard->currentPool;
      if (locked(d, *meter) && meter->finalPools.count(pool)) return qvbus::Answer::error(kCommandNotPermitted);
      auto answer = write(d, p);
      // Checked after the write because the stored bytes decide: any first byte other than 1
      // cancels the waiting.
      if (answer.kind == qvbus::Answer::Kind::ok && standard->currentPool == meter->activationPool)
        meter->waitingForButton = holdsActivationValue(d, *meter);
      return answer;
    };
  };
  // guarded takes its own copy of the earlier handler, so the wrapper calls that one and not
  // itself.
  device.onCommand(kSetData, guarded(setData->second, true));
  device.onCommand(kNextData, guarded(nextData->second, false));
  return meter;
}

bool pressMidMeterButton(qvbus::Device& device, MidMeterState& meter) {
  if (!meter.waitingForButton || locked(device, meter)) return false;
  meter.waitingForButton = false;
  device.pools[meter.lockPool] = {1};
  return true;
}

}  // namespace halvex::simulation
