#pragma once
#include <memory>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/profile_exception.h"
#include "domain/profiles/ui_profile/ui_profile_adapter.h"

namespace halvex::test {

// A bus data point: read-write or read-only over every channel.
inline DeviceProperty busProperty(const std::string& name, PropertyType type = PropertyType::integer,
                                  bool writable = true) {
  DeviceProperty p;
  p.name = name;
  p.type = type;
  p.propertyAccessMode = PropertyAccessMode::qvTunnel;
  const auto mode = writable ? AccessMode::availableReadWrite : AccessMode::availableReadOnly;
  p.qvBusAccessModes = {mode, mode, mode};
  p.defaultAccessMode = mode;
  p.numberOfBytes = type == PropertyType::string ? 16 : 2;
  return p;
}

inline DeviceProfilePtr deviceProfileOf(std::vector<DeviceProperty> properties, std::string name = "PROFILE_TEST") {
  return std::make_shared<const DeviceProfile>(std::move(name), std::move(properties), false,
                                               std::vector<BrokeredSlave>{}, DeviceProfileOrigin::assets, DataProfile{});
}

// A document with the keys every profile needs, and the given text appended at the top level.
inline std::string documentWith(const std::string& more, const std::string& dataWidget = "") {
  return "deviceDescription: Test device\n"
         "demoModeFamily: Air\n"
         "demoModeDefault: false\n"
         "strings:\n"
         "  - name: label_A\n"
         "    en: A text\n"
         "    de: Ein Text\n" +
         more + "\n" +
         (dataWidget.empty() ? "deviceDataWidgetConfiguration:\n"
                               "  kpiDatapoints: []\n"
                               "  getDeviceImage: return 'X';\n"
                               "  deviceDataSections: []\n"
                             : dataWidget);
}

inline UiProfile uiProfileOf(const std::string& yaml, const DeviceProfile& deviceProfile) {
  return UiProfileAdapter::toUiProfile(UiProfileDto::fromJson(parseYamlMapping(yaml)), deviceProfile);
}

// How reading went: "read", the message of an invalid profile, "TypeMismatchError", or the text
// of another reading failure.
template <typename Read>
std::string readingOutcome(Read read) {
  try {
    read();
  } catch (const InvalidProfileException& e) {
    return e.message().value_or("");
  } catch (const TypeMismatchError&) {
    return "TypeMismatchError";
  } catch (const std::exception& e) {
    return e.what();
  }
  return "read";
}

}  // namespace halvex::test
