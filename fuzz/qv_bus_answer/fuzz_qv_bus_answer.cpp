// Feeds arbitrary answer telegrams of the QV bus to the answer check and, for every bus data point
// of the bus actuator profile, to the payload extraction and value decoding a read does. A refused
// answer must come back as the program's own exceptions; anything else escaping is a fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "../common/fuzz_profiles.h"
#include "device_communication/connectivity/usb/halvex_ykn_command.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/image/eeprom_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex;
  const auto& profile = fuzz::deliveredProfile("PROFILE_DDV_01_000001");
  std::vector<uint8_t> payload;
  try {
    payload = usb::HalvexYknCommand::extractQvAnswer(std::span<const uint8_t>(data, size));
  } catch (const DeviceCommunicationException&) {
    return 0;
  }
  for (const auto& property : profile.properties()) {
    if (!property.readOperation) continue;
    const usb::QvRequest request{usb::AddressMode::qv_1, *property.readOperation, {}};
    const auto bytes = usb::QvResponsePayloadExtractor::extract(request, usb::QvResponse{payload});
    if (bytes.size() > payload.size()) __builtin_trap();
    try {
      DevicePropertyValueSerializer::deserialize(bytes, property);
    } catch (const DeviceCommunicationException&) {
    }
  }
  return 0;
}
