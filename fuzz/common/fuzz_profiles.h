// Delivered profiles for the fuzz targets, loaded once with the program's own loader.
#pragma once
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "domain/profiles/device_profile/device_profile_loader.h"

namespace halvex::fuzz {

// The delivered profile of that name; aborts when it cannot be loaded (the target would test nothing).
inline const DeviceProfile& deliveredProfile(const std::string& name) {
  static std::map<std::string, DeviceProfile> loaded;
  if (auto it = loaded.find(name); it != loaded.end()) return it->second;
  std::ifstream in(std::string(HALVEX_DELIVERED_PROFILES) + "/" + name + ".xml", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  auto profile = loadDeviceProfileFromText(name, text, DeviceProfileOrigin::assets);
  if (!profile) std::abort();
  return loaded.emplace(name, std::move(*profile)).first->second;
}

// Equal values, reals by their bits so that a NaN equals itself.
inline bool sameValue(const DevicePropertyValue& a, const DevicePropertyValue& b) {
  const auto* x = std::get_if<NumberPropertyValue>(&a);
  const auto* y = std::get_if<NumberPropertyValue>(&b);
  if (x && y) return std::bit_cast<uint64_t>(x->value) == std::bit_cast<uint64_t>(y->value) ||
                     (x->value != x->value && y->value != y->value);
  return a == b;
}

}  // namespace halvex::fuzz
