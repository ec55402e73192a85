/*
 * Decides whether a second device fits the first by running the comparisons in a fixed order,
 * where the first one that fails gives the answer. The version pairs are looked at last and only
 * when the previous screen was the edit screen.
 */
#include "application/workflows/trivex/trivex_device_check.h"

namespace halvex::trivex {

DeviceBCheck checkDeviceB(const DeviceMetadata& deviceA, const DeviceMetadata& candidate, bool previousIsEditScreen,
                          const std::optional<std::vector<TrivexDhvDdv>>& compatibleProfiles) {
  if (deviceA.isPowered() != candidate.isPowered()) return DeviceBCheck::powerStateMismatch;
  if (deviceA.serialNumber() == candidate.serialNumber()) return DeviceBCheck::alreadyUsed;
  if (!previousIsEditScreen) return DeviceBCheck::noEditScreen;
  std::vector<TrivexDhvDdv> accepted;
  const auto& versionA = deviceA.deviceVersion();
  // Without a version on device A, the pair 0, 0 stands in for it.
  accepted.push_back(versionA ? TrivexDhvDdv{versionA->headerVersion(), versionA->dataVersion()} : TrivexDhvDdv{0, 0});
  if (compatibleProfiles) accepted.insert(accepted.end(), compatibleProfiles->begin(), compatibleProfiles->end());
  const auto& version = candidate.deviceVersion();
  if (!version) return DeviceBCheck::notCompatible;
  const TrivexDhvDdv pair{version->headerVersion(), version->dataVersion()};
  // Both numbers must match within one pair: with 1, 2 and 3, 4 accepted, 1, 4 is refused.
  for (const auto& one : accepted)
    if (one.dhv == pair.dhv && one.ddv == pair.ddv) return DeviceBCheck::accepted;
  return DeviceBCheck::notCompatible;
}

}  // namespace halvex::trivex
