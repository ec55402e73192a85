// Feeds arbitrary answer frames to the tunnel decoding of both versions and to the datapool
// cache that reads the spare SRAM bytes. Refused answers must fail with a device-communication
// exception; anything else escaping is a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/nxp/nxp_primitives.h"
#include "device_communication/connectivity/nfc/tunnel/halvex_nfc_command.h"
#include "device_communication/device/exceptions/device_communication_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex;
  using namespace halvex::nfc;
  const Bytes answer(data, data + size);
  try {
    const auto kind = HalvexNfcCommandV2::getQvAnswerType(answer);
    if (kind == HalvexNfcCommand::qvAnswer) HalvexNfcCommandV2::extractQvAnswer(answer);
    HalvexNfcCommandV2::extractQvAnswerErrorCode(answer);
    if (kind == HalvexNfcCommand::protocolError)
      GeneralNfcDeviceCommunicationException::forQvTunnelErrorCode(HalvexNfcCommandV2::extractNfcProtocolErrorCode(answer).value_or(0));
  } catch (const DeviceCommunicationException&) {
  }
  try {
    const auto kind = HalvexNfcCommandV1::getQvAnswerType(answer);
    if (kind == HalvexNfcCommand::qvAnswer) HalvexNfcCommandV1::extractQvAnswer(answer);
    HalvexNfcCommandV1::extractQvAnswerErrorCode(answer);
    HalvexNfcCommandV1::extractNfcProtocolErrorCode(answer);
  } catch (const DeviceCommunicationException&) {
  }
  NxpDatapoolCache cache;
  cache.tryCaching(answer);
  for (int pool : {0, 0xC356, size > 2 ? (answer[1] << 8) | answer[2] : 1}) {
    cache.getData(pool);
    for (int block = 0; block < 40; ++block) cache.getNextBlock(block);
  }
  return 0;
}
