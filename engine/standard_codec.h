#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/encodable_value.h"

namespace halvex::engine {

class CodecError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The binary codec of the channels. Each value is a type byte and its data, little-endian; sizes
// take one byte below 254, else 254 + 16 bits or 255 + 32 bits; 8-byte numbers and typed lists are
// aligned to their element size from the start of the message.
class StandardMessageCodec {
public:
  static std::vector<uint8_t> encode(const EncodableValue& value);
  // Throws CodecError for a message that is cut short, has an unknown type or trailing bytes.
  static EncodableValue decode(const std::vector<uint8_t>& message);
};

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

struct MethodError {
  std::string code;
  std::optional<std::string> message;
  EncodableValue details;
};

// The outcome of a method call: a value, an error, or "not implemented" (no handler took it).
struct MethodResult {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  EncodableValue value;
  MethodError error;

  static MethodResult success(EncodableValue v = {}) { return {Kind::success, std::move(v), {}}; }
  static MethodResult failure(std::string code, std::optional<std::string> message = std::nullopt,
                              EncodableValue details = {}) {
    return {Kind::error, {}, {std::move(code), std::move(message), std::move(details)}};
  }
  static MethodResult notImplemented() { return {}; }
};

// Method calls and their replies: a call is the method name and the arguments; a reply is 0 and
// the value, or 1 and code, message and details; an empty reply means not implemented.
class StandardMethodCodec {
public:
  static std::vector<uint8_t> encodeMethodCall(const MethodCall& call);
  static MethodCall decodeMethodCall(const std::vector<uint8_t>& message);
  static std::vector<uint8_t> encodeResult(const MethodResult& result);
  static MethodResult decodeResult(const std::vector<uint8_t>& reply);
};

}  // namespace halvex::engine
