// Feeds arbitrary documents to the UI profile reader and adapter. A document they refuse must come
// back as one of the reading failures; anything else escaping, or a crash, is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "domain/profiles/profile_exception.h"
#include "domain/profiles/ui_profile/ui_profile_adapter.h"

namespace {

halvex::DeviceProperty property(const std::string& name, halvex::PropertyType type) {
  halvex::DeviceProperty p;
  p.name = name;
  p.type = type;
  p.propertyAccessMode = halvex::PropertyAccessMode::qvTunnel;
  p.qvBusAccessModes = {halvex::AccessMode::availableReadWrite, halvex::AccessMode::availableReadWrite,
                        halvex::AccessMode::availableReadOnly};
  p.numberOfBytes = 4;
  return p;
}

const halvex::DeviceProfile& deviceProfile() {
  static const halvex::DeviceProfile profile(
      "FUZZ", {property("A", halvex::PropertyType::integer), property("B", halvex::PropertyType::string),
               property("C", halvex::PropertyType::real), property("D", halvex::PropertyType::serial)},
      false, {}, halvex::DeviceProfileOrigin::externalStorage, {});
  return profile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const auto dto = UiProfileDto::fromJson(parseYamlMapping(text));
    const auto profile = UiProfileAdapter::toUiProfile(dto, deviceProfile());
    profile.allSections();
    for (const auto& p : profile.parameters()) p.maxLength();
  } catch (const InvalidProfileException&) {
  } catch (const TypeMismatchError&) {
  } catch (const YamlParseError&) {
  } catch (const InvalidValueError&) {
  } catch (const FormatError&) {
  }
  return 0;
}
