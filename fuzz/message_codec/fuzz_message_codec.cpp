// Decodes arbitrary messages with the standard message and method codecs. A broken message must be
// refused with CodecError; a message that decodes must encode again to a message that decodes to
// the same value (no entry of a map lost, no value changed).
#include <cstddef>
#include <cstdint>

#include "engine/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex::engine;
  const std::vector<uint8_t> message(data, data + size);
  try {
    const EncodableValue value = StandardMessageCodec::decode(message);
    const auto again = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
    if (!(again == value)) __builtin_trap();
  } catch (const CodecError&) {
  }
  try {
    const MethodCall call = StandardMethodCodec::decodeMethodCall(message);
    const MethodCall again = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
    if (again.method != call.method || !(again.arguments == call.arguments)) __builtin_trap();
  } catch (const CodecError&) {
  }
  try {
    StandardMethodCodec::decodeResult(message);
  } catch (const CodecError&) {
  }
  return 0;
}
