// Feeds arbitrary documents to the device profile loader. A profile the loader refuses must come
// back as none or as InvalidProfileException; anything else escaping is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/profiles/device_profile/device_profile_loader.h"
#include "domain/profiles/device_profile/device_property_extensions.h"
#include "domain/profiles/profile_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex;
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  try {
    auto profile = loadDeviceProfileFromText("FUZZ", xml, DeviceProfileOrigin::externalStorage);
    if (!profile) return 0;
    // What a simulated device does with a loaded profile: code the defaults and make cloud values.
    for (const auto& property : profile->properties()) {
      if (!property.defaultValue) continue;
      try {
        DevicePropertySerializeExtension::serialize(property, *property.defaultValue);
      } catch (const HalvexException&) {
      } catch (const std::invalid_argument&) {
      }
      DevicePropertyCloudExtension::transformToCloudValue(property, *property.defaultValue);
    }
    if (profile->getDevicePropertyByName("DeviceQvAddress")) profile->qvAddressPossibleValues();
  } catch (const InvalidProfileException&) {
  }
  return 0;
}
