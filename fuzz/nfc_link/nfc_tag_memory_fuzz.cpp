// Feeds arbitrary tag memory to the image parsers of the three chips. A tag the parsers refuse
// must fail with a device-communication exception; anything else escaping is a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device_communication/connectivity/nfc/memory/tag_memory_layout.h"
#include "device_communication/device/exceptions/device_communication_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex;
  using namespace halvex::nfc;
  const Bytes memory(data, data + size);
  try {
    const auto image = parseNxpUserMemory(memory);
    // What a write does with what was read: rebuild each block and find the pages to write.
    for (size_t i = 0; i < image.blocks.size() && i < image.exports.size(); ++i) {
      HalvexDataBlock block(image.blocks[i]);
      auto updated = image.exports[i];
      if (!updated.empty()) updated.back() ^= 0x5A;
      const auto rebuilt = block.buildBlockImage(updated);
      block.changedPages(image.exports[i], rebuilt);
      block.verify(rebuilt);
    }
  } catch (const DeviceCommunicationException&) {
  }
  try {
    if (auto ndef = NdefUtil::ndefHeaderOf(memory)) amsDeviceVersionOf(*ndef);
  } catch (const DeviceCommunicationException&) {
  }
  try {
    verifyPanasonicImage(memory);
    panasonicDeviceVersionOf(Bytes(memory.begin() + 4, memory.begin() + 8));
  } catch (const DeviceCommunicationException&) {
  }
  return 0;
}
