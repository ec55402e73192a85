#pragma once
#include <optional>
#include <string>

#include "ble_plugin/ble_plugin.h"

// One of the maker's converters on a simulated central: it advertises under the gateway service,
// answers its characteristics and takes a firmware update as the converter does (see
// converter_firmware.h): it checks the image, installs it and restarts into it.
namespace halvex::ble {

struct SimulatedConverterSetup {
  std::string id;
  std::string name;
  std::string firmwareVersion;
  bool firmwareCurrent = true;
  std::optional<int> batteryPercent;  // none: the converter does not report it
  bool holdsDevice = false;           // a device lies in its NFC field
};

void addSimulatedConverter(ble_plugin::SimulatedBleCentral& central, const SimulatedConverterSetup& setup);

}  // namespace halvex::ble
